import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtWebEngine
import Tolvena.SignIn

// The sign-in sheet's content: a title row with "Close", a divider, and the
// service's own sign-in page in a browser of its own. The sheet never sees a
// password; it reports the token the page leaves in its cookies.
Item {
    id: sheet

    implicitWidth: 1000
    implicitHeight: 720

    // Once per sheet, when the service has set its token cookie.
    signal captured(var credentials)
    // "Close" or Escape: nothing was captured.
    signal closeRequested()

    // How long the sign-in page may take to load, in milliseconds.
    property alias loadTimeout: coordinator.loadTimeoutMs
    // The service's web origin, and a PEM file of authorities trusted besides
    // the system's (empty for none).
    property alias webOrigin: coordinator.webOrigin
    property alias extraAuthorities: coordinator.extraAuthorities
    readonly property alias coordinator: coordinator
    readonly property alias webView: view
    // Pop-up windows the page opened, in opening order.
    property var popups: []

    LoginCoordinator {
        id: coordinator
        onTokenCaptured: credentials => sheet.captured(credentials)
    }

    Shortcut {
        sequence: "Escape"
        onActivated: sheet.closeRequested()
    }

    SystemPalette { id: systemPalette }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 12
            spacing: 12

            Label {
                id: bodyText
                visible: false
            }
            Label {
                text: "Sign in to SoundCloud"
                // A headline: the body text's size, whether the desktop
                // gives it in points or pixels, a third larger.
                font.pixelSize: Math.round(bodyText.fontInfo.pixelSize * 1.35)
                font.weight: Font.DemiBold
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            Item { Layout.fillWidth: true }
            Button {
                text: "Close"
                onClicked: sheet.closeRequested()
                Accessible.name: text
                Accessible.onPressAction: clicked()
            }
        }

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 1
            color: systemPalette.mid
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.minimumWidth: 900
            Layout.minimumHeight: 660

            WebEngineView {
                id: view
                objectName: "signInView"
                anchors.fill: parent
                visible: !coordinator.timedOut
                profile: coordinator.profile
                Accessible.name: "Sign-in page"

                onNewWindowRequested: request => sheet.openPopup(request)
                Component.onCompleted: coordinator.start(view)
            }

            Label {
                anchors.centerIn: parent
                width: Math.min(parent.width - 48, 520)
                visible: coordinator.timedOut
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                text: "The sign-in page is not answering. Check the connection, then close this sheet and try again."
            }
        }
    }

    Component {
        id: popupComponent
        PopupWindow {}
    }

    // A window the page asked for (sign-in through another provider): it
    // shares this sheet's profile, so the cookies it receives are scanned.
    function openPopup(request) {
        const size = request.requestedGeometry
        const popup = popupComponent.createObject(sheet, {
            profile: coordinator.profile,
            width: size.width > 0 ? size.width : 600,
            height: size.height > 0 ? size.height : 700
        })
        coordinator.watch(popup.webView)
        popup.webView.newWindowRequested.connect(next => sheet.openPopup(next))
        popup.dismissed.connect(() => sheet.closePopup(popup))
        request.openIn(popup.webView)
        sheet.popups = sheet.popups.concat([popup])
        popup.present()
    }

    function closePopup(popup) {
        sheet.popups = sheet.popups.filter(p => p !== popup)
        popup.destroy()
    }
}
