import QtQuick
import QtQuick.Layouts
import Tolvena

// A one-pixel horizontal rule.
Rectangle {
    Layout.fillWidth: true
    implicitHeight: 1
    color: Theme.divider
}
