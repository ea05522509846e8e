import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tolvena

// Who is signed in, with the button to sign in or out.
Rectangle {
    id: footer

    readonly property bool authed: App.auth.authed

    implicitHeight: row.implicitHeight + 16
    color: Theme.chromeBackground

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.margins: 8
        anchors.leftMargin: 12
        spacing: 8

        Artwork {
            objectName: "avatar"
            url: footer.authed && App.auth.hasProfile ? App.auth.avatarUrl : ""
            radius: 10
            fillOpacity: 0
            backdrop: footer.color
            placeholderIcon: footer.authed ? "avatar-default" : "tolvena-person-outline"
            placeholderColor: footer.authed ? Theme.signedInGreen : Theme.secondary
            Layout.preferredWidth: 20
            Layout.preferredHeight: 20
        }
        Label {
            objectName: "accountLabel"
            text: !footer.authed ? "Not signed in"
                                 : (App.auth.hasProfile ? App.auth.username : "Signed in")
            font.pointSize: Theme.captionSize
            color: Theme.secondary
            elide: Text.ElideRight
            maximumLineCount: 1
            Layout.fillWidth: true
        }
        Button {
            objectName: "signOutButton"
            visible: footer.authed
            text: "Sign out"
            flat: true
            font.pointSize: Theme.captionSize
            padding: 4
            onClicked: App.signOut()
            Accessible.onPressAction: clicked()
        }
        Button {
            objectName: "signInButton"
            visible: !footer.authed
            text: "Sign in"
            highlighted: true
            palette.button: Theme.accent
            palette.buttonText: Theme.palette.highlightedText
            font.pointSize: Theme.captionSize
            padding: 4
            leftPadding: 10
            rightPadding: 10
            onClicked: App.showLogin = true
            Accessible.onPressAction: clicked()
        }
    }
}
