import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tolvena

// A question with two answers: the confirming one (red when it destroys)
// and the other, which Escape also gives. The other has the keyboard
// first, so that Return never destroys by accident.
Popup {
    id: dialog

    property string heading
    property string message
    property string confirmText: "OK"
    property string cancelText: "Cancel"
    property bool destructive: false

    signal confirmed()
    signal declined()

    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape
    anchors.centerIn: Overlay.overlay
    width: Math.min(440, parent ? parent.width - 40 : 440)
    padding: 16

    Overlay.modal: Rectangle {
        color: Qt.rgba(0, 0, 0, 0.35)
    }

    // Escape, Cancel and a close from outside all decline once.
    property bool answered: false
    function show() {
        answered = false
        open()
        cancelButton.forceActiveFocus()
    }
    function answer(yes) {
        if (answered) return
        answered = true
        close()
        if (yes) confirmed()
        else declined()
    }
    onClosed: answer(false)

    background: Rectangle {
        color: Theme.chromeBackground
        radius: 8
        border.color: Theme.divider
    }

    contentItem: ColumnLayout {
        spacing: 12
        Accessible.role: Accessible.Dialog
        Accessible.name: dialog.heading

        Label {
            objectName: "confirmHeading"
            text: dialog.heading
            font.pointSize: Theme.titleSize
            font.bold: true
            wrapMode: Text.Wrap
            Layout.fillWidth: true
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
        Label {
            objectName: "confirmMessage"
            visible: dialog.message !== ""
            text: dialog.message
            color: Theme.secondary
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
        RowLayout {
            spacing: 8
            Layout.alignment: Qt.AlignRight
            Button {
                id: cancelButton
                objectName: "declineButton"
                text: dialog.cancelText
                Accessible.name: text
                Accessible.onPressAction: clicked()
                Keys.onReturnPressed: clicked()
                Keys.onEnterPressed: clicked()
                onClicked: dialog.answer(false)
            }
            Button {
                objectName: "confirmButton"
                text: dialog.confirmText
                highlighted: true
                palette.highlight: dialog.destructive ? Theme.errorRed : Theme.accent
                Accessible.name: text
                Accessible.onPressAction: clicked()
                Keys.onReturnPressed: clicked()
                Keys.onEnterPressed: clicked()
                onClicked: dialog.answer(true)
            }
        }
    }
}
