import QtQuick
import QtQuick.Controls
import Tolvena

// What an empty list's place shows: loading, why it failed with "Try
// again", or what would be there.
Item {
    id: state

    property bool loading
    property string error
    property string emptyText
    signal retry()

    Column {
        anchors.centerIn: parent
        spacing: 8
        visible: state.loading
        BusyIndicator {
            anchors.horizontalCenter: parent.horizontalCenter
            running: parent.visible
            Accessible.name: "Loading"
        }
        Label {
            objectName: "loadingText"
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Loading…"
        }
    }
    Column {
        anchors.centerIn: parent
        spacing: 10
        visible: !state.loading && state.error !== ""
        width: Math.min(implicitWidth, state.width - 32)
        Label {
            objectName: "stateError"
            width: Math.min(implicitWidth, state.width - 32)
            anchors.horizontalCenter: parent.horizontalCenter
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: state.error
            color: Theme.secondary
        }
        Button {
            objectName: "stateRetry"
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Try again"
            Accessible.name: "Try again"
            Accessible.onPressAction: clicked()
            onClicked: state.retry()
        }
    }
    Label {
        objectName: "emptyText"
        anchors.centerIn: parent
        width: Math.min(implicitWidth, state.width - 32)
        visible: !state.loading && state.error === ""
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        text: state.emptyText
        color: Theme.secondary
    }
}
