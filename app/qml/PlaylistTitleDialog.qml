import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tolvena

// A playlist's title (and for a new one, Public or Private): the confirm
// button takes a title with a visible character, at most 100 of them.
// Return confirms, Escape or Cancel closes.
Popup {
    id: dialog

    property string heading: "New Playlist"
    property string confirmText: "Create"
    property bool showSharing: true
    // Why the typed title cannot be one; empty while it can. A blank field
    // only disables the button: it needs no telling.
    readonly property string problem: App.library.titleProblem(field.text)
    readonly property bool acceptable: problem === ""

    signal confirmed(string title, bool isPublic)

    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape
    anchors.centerIn: Overlay.overlay
    width: Math.min(440, parent ? parent.width - 40 : 440)
    padding: 16

    Overlay.modal: Rectangle {
        color: Qt.rgba(0, 0, 0, 0.35)
    }

    function show(title, isPublic) {
        field.text = title || ""
        publicChoice.checked = isPublic !== false
        privateChoice.checked = isPublic === false
        open()
        field.forceActiveFocus()
        field.selectAll()
    }
    function accept() {
        if (!acceptable) return
        confirmed(field.text, publicChoice.checked)
        close()
    }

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
            text: dialog.heading
            font.pointSize: Theme.titleSize
            font.bold: true
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
        TextField {
            id: field
            objectName: "playlistTitleField"
            placeholderText: "Title"
            selectByMouse: true
            // Room to paste a longer title and be told; the rule counts 100.
            maximumLength: 400
            Layout.fillWidth: true
            Accessible.name: "Title"
            Accessible.description: dialog.problem
            onAccepted: dialog.accept()
        }
        Label {
            objectName: "playlistTitleProblem"
            visible: field.text.trim() !== "" && !dialog.acceptable
            text: dialog.problem
            color: Theme.errorRed
            font.pointSize: Theme.captionSize
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
        RowLayout {
            visible: dialog.showSharing
            spacing: 16
            ButtonGroup {
                buttons: [publicChoice, privateChoice]
            }
            RadioButton {
                id: publicChoice
                objectName: "publicChoice"
                text: "Public"
                checked: true
                Accessible.name: text
                Accessible.onPressAction: checked = true
                Keys.onReturnPressed: dialog.accept()
                // The arrows move between the two choices, as in any group.
                Keys.onRightPressed: {
                    privateChoice.checked = true
                    privateChoice.forceActiveFocus()
                }
            }
            RadioButton {
                id: privateChoice
                objectName: "privateChoice"
                text: "Private"
                Accessible.name: text
                Accessible.onPressAction: checked = true
                Keys.onReturnPressed: dialog.accept()
                Keys.onLeftPressed: {
                    publicChoice.checked = true
                    publicChoice.forceActiveFocus()
                }
            }
        }
        RowLayout {
            spacing: 8
            Layout.alignment: Qt.AlignRight
            Button {
                objectName: "cancelPlaylistTitle"
                text: "Cancel"
                Accessible.name: text
                Accessible.onPressAction: clicked()
                Keys.onReturnPressed: clicked()
                onClicked: dialog.close()
            }
            Button {
                objectName: "confirmPlaylistTitle"
                text: dialog.confirmText
                highlighted: true
                enabled: dialog.acceptable
                Accessible.name: text
                Accessible.onPressAction: clicked()
                Keys.onReturnPressed: clicked()
                onClicked: dialog.accept()
            }
        }
    }
}
