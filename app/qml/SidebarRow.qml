import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tolvena

// One entry of the sidebar: a symbol and a one-line label, a busy spinner
// while it waits on the service, an outline while something dragged over it
// can be dropped there.
Item {
    id: row

    property string text
    property string iconName
    property bool selected
    property bool busy: false
    property bool highlighted: false

    signal activated()
    signal contextMenuRequested()
    // Up (-1) or Down (+1) from this row, with the keyboard.
    signal stepRequested(Item from, int delta)
    // The keyboard arrived here; the sidebar keeps the row in sight.
    signal focused(Item at)

    // The sidebar is one Tab stop: it hands the focus to the selected row,
    // and the arrows move between rows from there.
    readonly property bool sidebarRow: true
    activeFocusOnTab: false
    Keys.onUpPressed: row.stepRequested(row, -1)
    Keys.onDownPressed: row.stepRequested(row, 1)
    onActiveFocusChanged: if (activeFocus) row.focused(row)
    Keys.onReturnPressed: row.activated()
    Keys.onEnterPressed: row.activated()
    Keys.onSpacePressed: row.activated()
    Keys.onMenuPressed: row.contextMenuRequested()

    // Taller with a larger desktop font.
    implicitHeight: Math.max(30, label.implicitHeight + 12)

    Accessible.role: Accessible.ListItem
    Accessible.name: text
    Accessible.selectable: true
    Accessible.selected: selected
    Accessible.onPressAction: row.activated()

    Rectangle {
        anchors.fill: parent
        anchors.leftMargin: 8
        anchors.rightMargin: 8
        radius: 6
        color: row.selected ? Theme.accent
                            : (mouse.containsMouse || row.highlighted ? Theme.hover : "transparent")
        border.width: row.activeFocus || row.highlighted ? 2 : 0
        border.color: row.selected ? Theme.palette.highlightedText : Theme.accent
    }
    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        spacing: 8
        SymbolIcon {
            visible: !row.busy
            iconName: row.iconName
            color: row.selected ? Theme.palette.highlightedText : Theme.accent
        }
        BusyIndicator {
            objectName: "rowBusy"
            visible: row.busy
            running: row.busy
            Layout.preferredWidth: 16
            Layout.preferredHeight: 16
            Accessible.name: "Saving"
        }
        Label {
            id: label
            text: row.text
            color: row.selected ? Theme.palette.highlightedText
                                : row.busy ? Theme.secondary : Theme.palette.windowText
            elide: Text.ElideRight
            maximumLineCount: 1
            Layout.fillWidth: true
        }
    }
    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        onClicked: (event) => event.button === Qt.RightButton ? row.contextMenuRequested()
                                                              : row.activated()
    }
}
