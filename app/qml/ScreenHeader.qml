import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tolvena

// The title above a screen (and a line under it, when there is one), with
// Back before it when there is a screen to go back to, and the screen's
// toolbar items on the right.
Rectangle {
    id: header

    property string title
    property string subtitle
    default property alias tools: toolRow.data

    Layout.fillWidth: true
    // Taller with a larger desktop font.
    implicitHeight: Math.max(44, titles.implicitHeight + 16)
    color: Theme.chromeBackground

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 10
        spacing: 8

        IconButton {
            objectName: "backButton"
            visible: App.canGoBack
            tip: "Back"
            iconName: "go-previous"
            tint: Theme.palette.windowText
            Layout.leftMargin: -8
            onClicked: App.goBack()
        }
        ColumnLayout {
            id: titles
            spacing: 0
            Layout.fillWidth: true
            Label {
                objectName: "screenTitle"
                text: header.title
                font.pointSize: Theme.titleSize
                font.bold: true
                elide: Text.ElideRight
                Layout.fillWidth: true
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            Label {
                objectName: "screenSubtitle"
                visible: header.subtitle !== ""
                text: header.subtitle
                font.pointSize: Theme.captionSize
                color: Theme.secondary
                elide: Text.ElideRight
                Layout.fillWidth: true
            }
        }
        RowLayout {
            id: toolRow
            spacing: 4
        }
    }
}
