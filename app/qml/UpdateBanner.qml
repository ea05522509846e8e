import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tolvena

// Offers a newer release across the top of the window; takes no room
// without an offer.
ColumnLayout {
    id: banner

    property var update: App.update

    visible: update.available
    spacing: 0

    Rectangle {
        color: Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.12)
        implicitHeight: row.implicitHeight + 16
        Layout.fillWidth: true

        RowLayout {
            id: row
            anchors.fill: parent
            anchors.leftMargin: 12
            anchors.rightMargin: 12
            anchors.topMargin: 8
            anchors.bottomMargin: 8
            spacing: 12

            SymbolIcon {
                iconName: "download"
                color: Theme.accent
                size: 18
            }
            Label {
                objectName: "updateText"
                text: "tolvena " + banner.update.version + " is available."
                elide: Text.ElideRight
                Layout.fillWidth: true
            }
            Button {
                objectName: "downloadButton"
                text: "Download"
                onClicked: Desktop.openUrl(banner.update.downloadUrl)
                Accessible.onPressAction: clicked()
            }
            IconButton {
                objectName: "dismissUpdateButton"
                tip: "Don't remind me about this version"
                iconName: "window-close"
                onClicked: banner.update.dismiss()
            }
        }
    }
    Divider {}
}
