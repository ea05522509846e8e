import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tolvena

// A red strip with a warning symbol and a message of at most two lines; not
// a `failure`, it tells of something done, in the accent colour.
Rectangle {
    id: banner

    property string message
    property bool failure: true
    property int horizontalPadding: 8
    property int verticalPadding: 8
    property real fillOpacity: 0.85

    Layout.fillWidth: true
    implicitHeight: content.implicitHeight + 2 * verticalPadding
    readonly property color tone: failure ? Theme.errorRed : Theme.accent
    color: Qt.rgba(tone.r, tone.g, tone.b, fillOpacity)

    Accessible.role: Accessible.AlertMessage
    Accessible.name: message

    RowLayout {
        id: content
        anchors.fill: parent
        anchors.leftMargin: banner.horizontalPadding
        anchors.rightMargin: banner.horizontalPadding
        anchors.topMargin: banner.verticalPadding
        anchors.bottomMargin: banner.verticalPadding
        spacing: 8

        SymbolIcon {
            iconName: "dialog-warning"
            visible: banner.failure
            color: "white"
            Layout.alignment: Qt.AlignVCenter
        }
        Label {
            objectName: "errorMessage"
            text: banner.message
            color: banner.failure ? "white" : Theme.palette.highlightedText
            font.pointSize: Theme.calloutSize
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
            Layout.fillWidth: true
        }
    }
}
