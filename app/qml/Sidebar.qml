pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tolvena

// The sections, the user's and the service's playlists, and the account. The selection is the application's section: there is always one.
Rectangle {
    id: sidebar

    color: Theme.chromeBackground

    Component.onCompleted: Loads.sidebarShown()
    Connections {
        target: App.auth
        function onAuthedChanged() { Loads.authChanged(App.auth.authed) }
    }

    // The rows in their order on screen: the sections, then the playlists.
    function sidebarRows() {
        return Array.from(rows.children).filter(c => c.sidebarRow === true && c.visible)
    }
    // Moves the keyboard to a neighbouring row; Return or Space selects it
    // (selecting on every arrow would hand the keyboard to the search field).
    function step(from, delta) {
        const all = sidebarRows()
        const next = all[all.indexOf(from) + delta]
        if (next)
            next.forceActiveFocus()
    }
    // Keeps the keyboard's row in sight.
    function reveal(row) {
        const top = row.mapToItem(rows, 0, 0).y
        if (top < list.contentY)
            list.contentY = top
        else if (top + row.height > list.contentY + list.height)
            list.contentY = top + row.height - list.height
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        // One Tab stop: the focus lands on the selected row, the arrows move
        // from there, and Return or Space selects.
        FocusScope {
            activeFocusOnTab: true
            Layout.fillWidth: true
            Layout.fillHeight: true

            Flickable {
                id: list
                objectName: "sidebarList"
                anchors.fill: parent
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                contentHeight: rows.height
                Accessible.role: Accessible.List
                Accessible.name: "Sidebar"
                ScrollBar.vertical: ScrollBar {}

                // A plain column, not a list header: the playlists are few, and
                // the headings never slide under the top edge as the list fills.
                Column {
                    id: rows
                    width: list.width
                    bottomPadding: 8

                    SidebarHeading {
                        text: "Browse"
                    }
                    SidebarRow {
                        objectName: "streamRow"
                        width: parent.width
                        onStepRequested: (from, delta) => sidebar.step(from, delta)
                        onFocused: (at) => sidebar.reveal(at)
                        text: "Stream"
                        iconName: "go-home"
                        selected: App.section === AppModel.Stream
                        focus: selected
                        onActivated: App.selectSection(AppModel.Stream)
                    }
                    SidebarRow {
                        objectName: "searchRow"
                        width: parent.width
                        onStepRequested: (from, delta) => sidebar.step(from, delta)
                        onFocused: (at) => sidebar.reveal(at)
                        text: "Search"
                        iconName: "edit-find"
                        selected: App.section === AppModel.Search
                        focus: selected
                        onActivated: App.selectSection(AppModel.Search)
                    }
                    SidebarRow {
                        objectName: "likesRow"
                        width: parent.width
                        onStepRequested: (from, delta) => sidebar.step(from, delta)
                        onFocused: (at) => sidebar.reveal(at)
                        text: "Likes"
                        iconName: "tolvena-heart"
                        selected: App.section === AppModel.Likes
                        focus: selected
                        onActivated: App.selectSection(AppModel.Likes)
                    }
                    SidebarRow {
                        objectName: "followingRow"
                        width: parent.width
                        onStepRequested: (from, delta) => sidebar.step(from, delta)
                        onFocused: (at) => sidebar.reveal(at)
                        text: "Following"
                        iconName: "system-users"
                        selected: App.section === AppModel.Following
                        focus: selected
                        onActivated: App.selectSection(AppModel.Following)
                    }
                    SidebarRow {
                        objectName: "historyRow"
                        width: parent.width
                        onStepRequested: (from, delta) => sidebar.step(from, delta)
                        onFocused: (at) => sidebar.reveal(at)
                        text: "Recently played"
                        iconName: "document-open-recent"
                        selected: App.section === AppModel.History
                        focus: selected
                        onActivated: App.selectSection(AppModel.History)
                    }
                    SidebarRow {
                        objectName: "queueRow"
                        width: parent.width
                        onStepRequested: (from, delta) => sidebar.step(from, delta)
                        onFocused: (at) => sidebar.reveal(at)
                        text: "Queue"
                        iconName: "view-list-ordered"
                        selected: App.section === AppModel.Queue
                        focus: selected
                        onActivated: App.selectSection(AppModel.Queue)
                    }
                    // The heading, and beside it "New Playlist…".
                    Item {
                        width: rows.width
                        visible: App.library.playlists.count > 0 || App.auth.authed
                        implicitHeight: Math.max(heading.implicitHeight, newPlaylist.implicitHeight)
                        SidebarHeading {
                            id: heading
                            objectName: "playlistsHeading"
                            anchors.left: parent.left
                            anchors.bottom: parent.bottom
                            text: "Playlists"
                        }
                        IconButton {
                            id: newPlaylist
                            objectName: "newPlaylistButton"
                            visible: App.auth.authed
                            anchors.right: parent.right
                            anchors.rightMargin: 12
                            anchors.verticalCenter: heading.verticalCenter
                            anchors.verticalCenterOffset: (heading.topPadding - heading.bottomPadding) / 2
                            tip: "New Playlist…"
                            iconName: "list-add"
                            // The sidebar is one Tab stop whose focus stays on
                            // its rows; the keyboard has the Tolvena menu's
                            // "New Playlist…".
                            focusPolicy: Qt.NoFocus
                            onClicked: PlaylistDialogs.newPlaylist()
                        }
                    }
                    Repeater {
                        model: App.library.playlists
                        delegate: SidebarRow {
                            id: playlistRow
                            required property string keyId
                            required property string title
                            required property string webUrl
                            required property bool own
                            required property bool pending

                            width: rows.width
                            text: playlistRow.title
                            iconName: "view-media-playlist"
                            busy: playlistRow.pending
                            highlighted: drop.containsDrag
                            selected: App.section === AppModel.Playlist
                                      && App.playlistKeyId === playlistRow.keyId
                            focus: playlistRow.selected
                            Accessible.description: playlistRow.pending ? "Saving" : ""
                            onActivated: App.selectPlaylist(playlistRow.keyId)
                            onContextMenuRequested: if (!playlistRow.pending)
                                playlistMenu.show(playlistRow.keyId, playlistRow.webUrl,
                                                  playlistRow.own, playlistRow.title)
                            onStepRequested: (from, delta) => sidebar.step(from, delta)
                            onFocused: (at) => sidebar.reveal(at)

                            // Only the person's own playlists take a dragged track.
                            DropArea {
                                id: drop
                                anchors.fill: parent
                                enabled: playlistRow.own && !playlistRow.pending
                                keys: ["tolvena/track"]
                                onDropped: (event) => {
                                    App.addToPlaylist(playlistRow.keyId, event.source.sourceList,
                                                      event.source.trackId)
                                    event.accept(Qt.CopyAction)
                                }
                            }
                        }
                    }
                }

                PlaylistContextMenu {
                    id: playlistMenu
                }
            }
        }
        Divider {}
        AccountFooter {
            Layout.fillWidth: true
        }
    }
}
