import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tolvena

// The four sections, the user's and the service's playlists, and the
// account. The selection is the application's section: there is always one.
Rectangle {
    id: sidebar

    color: Theme.chromeBackground

    Component.onCompleted: Loads.sidebarShown()
    Connections {
        target: App.auth
        function onAuthedChanged() { Loads.authChanged(App.auth.authed) }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        Flickable {
            id: list
            objectName: "sidebarList"
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            contentHeight: rows.height
            Layout.fillWidth: true
            Layout.fillHeight: true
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
                    text: "Stream"
                    iconName: "go-home"
                    selected: App.section === AppModel.Stream
                    onActivated: App.selectSection(AppModel.Stream)
                }
                SidebarRow {
                    objectName: "searchRow"
                    width: parent.width
                    text: "Search"
                    iconName: "edit-find"
                    selected: App.section === AppModel.Search
                    onActivated: App.selectSection(AppModel.Search)
                }
                SidebarRow {
                    objectName: "likesRow"
                    width: parent.width
                    text: "Likes"
                    iconName: "tolvena-heart"
                    selected: App.section === AppModel.Likes
                    onActivated: App.selectSection(AppModel.Likes)
                }
                SidebarRow {
                    objectName: "queueRow"
                    width: parent.width
                    text: "Queue"
                    iconName: "view-list-ordered"
                    selected: App.section === AppModel.Queue
                    onActivated: App.selectSection(AppModel.Queue)
                }
                SidebarHeading {
                    objectName: "playlistsHeading"
                    text: "Playlists"
                    visible: App.library.playlists.count > 0
                }
                Repeater {
                    model: App.library.playlists
                    delegate: SidebarRow {
                        required property string keyId
                        required property string title
                        required property string webUrl

                        width: rows.width
                        text: title
                        iconName: "view-media-playlist"
                        selected: App.section === AppModel.Playlist && App.playlistKeyId === keyId
                        onActivated: App.selectPlaylist(keyId)
                        onContextMenuRequested: playlistMenu.show(keyId, webUrl)
                    }
                }
            }

            PlaylistContextMenu {
                id: playlistMenu
            }
        }
        Divider {}
        AccountFooter {
            Layout.fillWidth: true
        }
    }
}
