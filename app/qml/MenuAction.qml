import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tolvena

// A menu item that takes no room while hidden, shows its keyboard shortcut
// on the right, leaves room for its check box when checkable, and answers
// the screen reader's Press action.
MenuItem {
    id: item

    property string shortcutText

    height: visible ? implicitHeight : 0
    leftPadding: 12
    rightPadding: 12
    topPadding: 5
    bottomPadding: 5
    Accessible.onPressAction: triggered()

    contentItem: RowLayout {
        spacing: 24
        Label {
            text: item.text
            color: item.enabled ? Theme.palette.windowText : Theme.secondary
            Layout.fillWidth: true
            // The check box of a checkable item sits where the text starts.
            Layout.leftMargin: item.checkable && item.indicator ? item.indicator.width + 8 : 0
        }
        Label {
            visible: item.shortcutText !== ""
            text: item.shortcutText
            color: Theme.secondary
        }
    }
}
