import QtQuick
import QtQuick.Controls
import Tolvena

// A scrolling list of track rows with their context menu. Rows are reused as
// they scroll out, and only rows on screen load artwork. With `paging` (a
// list that grows), nearing the end asks for the next page, and a row at the
// bottom shows it loading or why it failed.
ListView {
    id: list

    property var paging: null
    readonly property bool pagingLoading: !!paging && paging.loading
    readonly property string pagingError: paging ? paging.error : ""

    signal activated(int index)

    // Asked and not answered yet: scrolling on does not ask again.
    property bool moreAsked: false

    // Within a screen of the end, the next page is asked for; a failure
    // waits for "Try again" rather than asking over and over.
    function loadMoreIfNear() {
        if (!paging || moreAsked || !paging.hasMore || paging.loading || paging.error !== ""
                || count === 0)
            return
        if (contentY + height >= contentHeight - height) {
            moreAsked = true
            paging.loadMore()
        }
    }
    onContentYChanged: loadMoreIfNear()
    onContentHeightChanged: loadMoreIfNear()
    onHeightChanged: loadMoreIfNear()
    Connections {
        target: list.paging ? list.paging : null
        ignoreUnknownSignals: true
        function onChanged() {
            list.moreAsked = false
            list.loadMoreIfNear()
        }
    }

    clip: true
    reuseItems: true
    boundsBehavior: Flickable.StopAtBounds
    // No rows made ahead off screen: each one costs every scrolled frame
    // (the software renderer walks and moves all of its nodes), while rows
    // coming into view are taken from the pool at little cost.
    cacheBuffer: 0
    activeFocusOnTab: true
    keyNavigationEnabled: true

    Accessible.role: Accessible.List

    Keys.onReturnPressed: list.activated(list.currentIndex)
    Keys.onEnterPressed: list.activated(list.currentIndex)

    ScrollBar.vertical: ScrollBar {}

    delegate: TrackRow {
        onActivated: (i) => list.activated(i)
        onContextMenuRequested: (i) => menu.show(list.model.get(i))
    }

    footer: Item {
        width: ListView.view ? ListView.view.width : 0
        height: list.pagingLoading || list.pagingError !== "" ? 44 : 0
        visible: height > 0

        Row {
            objectName: "moreLoading"
            anchors.centerIn: parent
            spacing: 8
            visible: list.pagingLoading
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
            objectName: "moreError"
            anchors.centerIn: parent
            spacing: 10
            visible: !list.pagingLoading && list.pagingError !== ""
            Label {
                text: "More could not be loaded: " + list.pagingError
                color: Theme.secondary
                elide: Text.ElideRight
                width: Math.min(implicitWidth, list.width - 140)
                anchors.verticalCenter: parent.verticalCenter
            }
            Button {
                objectName: "moreRetry"
                text: "Try again"
                Accessible.name: "Try again"
                Accessible.onPressAction: clicked()
                onClicked: {
                    list.moreAsked = true
                    list.paging.loadMore()
                }
                anchors.verticalCenter: parent.verticalCenter
            }
        }
    }

    TrackContextMenu {
        id: menu
        objectName: "trackMenu"
    }
}
