import QtQuick
import QtQuick.Controls
import Tolvena

// One tab of a tab bar: its name, underlined in the accent colour while
// chosen. A screen reader's Press chooses it (Qt 6.4's own Press does
// nothing).
TabButton {
    id: tab

    width: implicitWidth
    leftPadding: 14
    rightPadding: 14
    topPadding: 8
    bottomPadding: 8
    font.pointSize: Theme.bodySize
    focusPolicy: Qt.TabFocus

    contentItem: Label {
        text: tab.text
        font: tab.font
        color: tab.checked ? Theme.palette.windowText : Theme.secondary
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
    background: Item {
        Rectangle {
            anchors.fill: parent
            color: tab.hovered && !tab.checked ? Theme.hover : "transparent"
            radius: 4
        }
        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: 2
            color: Theme.accent
            visible: tab.checked
        }
        Rectangle {
            anchors.fill: parent
            color: "transparent"
            border.width: tab.visualFocus ? 2 : 0
            border.color: Theme.accent
            radius: 4
        }
    }

    Accessible.name: text
    Accessible.onPressAction: tab.TabBar.tabBar.setCurrentIndex(tab.TabBar.index)
}
