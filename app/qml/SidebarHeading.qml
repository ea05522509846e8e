import QtQuick
import QtQuick.Controls
import Tolvena

// The caption above a group of sidebar rows.
Label {
    leftPadding: 16
    topPadding: 12
    bottomPadding: 4
    font.pointSize: Theme.captionSize
    font.bold: true
    color: Theme.secondary
    Accessible.role: Accessible.Heading
    Accessible.name: text
}
