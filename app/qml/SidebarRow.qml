import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tolvena

// One entry of the sidebar: a symbol and a one-line label.
Item {
    id: row

    property string text
    property string iconName
    property bool selected

    signal activated()
    signal contextMenuRequested()

    implicitHeight: 30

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
        color: row.selected ? Theme.accent : (mouse.containsMouse ? Theme.hover : "transparent")
    }
    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        spacing: 8
        SymbolIcon {
            iconName: row.iconName
            color: row.selected ? Theme.palette.highlightedText : Theme.accent
        }
        Label {
            text: row.text
            color: row.selected ? Theme.palette.highlightedText : Theme.palette.windowText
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
