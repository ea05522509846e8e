import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tolvena

// "Open Link…" (Ctrl+L): a field for a link of the service, holding the
// clipboard's link when there is one. Return or Open opens it; Escape or
// Cancel closes.
Popup {
    id: dialog

    objectName: "openLinkDialog"
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape
    anchors.centerIn: Overlay.overlay
    width: Math.min(520, parent ? parent.width - 40 : 520)
    padding: 16

    Overlay.modal: Rectangle {
        color: Qt.rgba(0, 0, 0, 0.35)
    }

    function show() {
        field.text = App.clipboardLink()
        open()
        field.forceActiveFocus()
        field.selectAll()
    }
    function accept() {
        if (field.text.trim() === "") return
        App.openLink(field.text)
        close()
    }

    background: Rectangle {
        color: Theme.chromeBackground
        radius: 8
        border.color: Theme.divider
    }

    contentItem: ColumnLayout {
        spacing: 12

        Label {
            text: "Open Link"
            font.pointSize: Theme.titleSize
            font.bold: true
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
        Label {
            text: "A link to a track, playlist or person on SoundCloud."
            color: Theme.secondary
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
        TextField {
            id: field
            objectName: "openLinkField"
            placeholderText: "https://soundcloud.com/…"
            selectByMouse: true
            Layout.fillWidth: true
            Accessible.name: "Link"
            onAccepted: dialog.accept()
        }
        RowLayout {
            spacing: 8
            Layout.alignment: Qt.AlignRight
            Button {
                objectName: "cancelOpenLink"
                text: "Cancel"
                Accessible.name: text
                Accessible.onPressAction: clicked()
                onClicked: dialog.close()
            }
            Button {
                objectName: "confirmOpenLink"
                text: "Open"
                highlighted: true
                enabled: field.text.trim() !== ""
                Accessible.name: text
                Accessible.onPressAction: clicked()
                onClicked: dialog.accept()
            }
        }
    }
}
