import QtQuick
import QtQuick.Controls
import Tolvena

// The row under a list that grows as it is scrolled: the next page on its
// way, or why it failed with "Try again". No room otherwise, and none for a
// list whose first page failed (its screen says so instead).
Item {
    id: footer

    property var paging: null
    property int rows: 0
    readonly property bool pagingLoading: !!paging && paging.loading
    readonly property string pagingError: paging && rows > 0 ? paging.error : ""

    height: pagingLoading || pagingError !== ""
            ? Math.max(44, Math.max(loadingRow.implicitHeight, errorRow.implicitHeight) + 12) : 0
    visible: height > 0

    Row {
        id: loadingRow
        objectName: "moreLoading"
        anchors.centerIn: parent
        spacing: 8
        visible: footer.pagingLoading
        BusyIndicator {
            running: parent.visible
            width: 22
            height: 22
            anchors.verticalCenter: parent.verticalCenter
        }
        Label {
            text: "Loading more…"
            color: Theme.secondary
            anchors.verticalCenter: parent.verticalCenter
        }
    }
    Row {
        id: errorRow
        objectName: "moreError"
        anchors.centerIn: parent
        spacing: 10
        visible: !footer.pagingLoading && footer.pagingError !== ""
        Label {
            text: "More could not be loaded: " + footer.pagingError
            color: Theme.secondary
            elide: Text.ElideRight
            width: Math.min(implicitWidth, footer.width - 140)
            anchors.verticalCenter: parent.verticalCenter
        }
        Button {
            objectName: "moreRetry"
            text: "Try again"
            Accessible.name: "Try again"
            Accessible.onPressAction: clicked()
            onClicked: footer.paging.retry()
            anchors.verticalCenter: parent.verticalCenter
        }
    }
}
