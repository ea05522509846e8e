import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tolvena

// A person's page: avatar, name, verified mark, followers, where they are,
// Follow, their description with its links, and their tracks, playlists
// and reposts under tabs, each growing as it is scrolled. Through the
// person's cached bridge: a later visit shows what it last had.
ColumnLayout {
    id: screen

    property double personId: App.personId
    readonly property var bridge: App.personBridge(personId)
    readonly property bool hasUser: !!bridge && bridge.hasUser

    spacing: 0

    ScreenHeader {
        title: App.sectionTitle
        RefreshTool {
            loading: !!screen.bridge && screen.bridge.loading
            onRefresh: screen.bridge.refresh()
        }
    }
    Divider {}
    ErrorBanner {
        objectName: "listError"
        visible: screen.hasUser && screen.bridge.error !== ""
        message: screen.bridge ? screen.bridge.error : ""
    }

    // The profile.
    RowLayout {
        objectName: "profile"
        visible: screen.hasUser
        spacing: 16
        Layout.fillWidth: true
        Layout.margins: 16
        // Room for the avatar's corner cut, which reaches past it.
        Layout.topMargin: 20
        Layout.bottomMargin: 8

        Artwork {
            objectName: "personAvatar"
            url: screen.hasUser ? screen.bridge.avatarUrl : ""
            radius: 40
            placeholderIcon: "avatar-default"
            Layout.preferredWidth: 80
            Layout.preferredHeight: 80
            Layout.alignment: Qt.AlignTop
        }
        ColumnLayout {
            spacing: 4
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignTop

            RowLayout {
                spacing: 6
                Layout.fillWidth: true
                TextMetrics {
                    id: nameMetrics
                    font: nameLabel.font
                    text: nameLabel.text
                }
                Label {
                    id: nameLabel
                    objectName: "personName"
                    text: screen.hasUser ? screen.bridge.username : ""
                    font.pointSize: Theme.titleSize
                    font.bold: true
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    Layout.fillWidth: true
                    Layout.maximumWidth: Math.ceil(nameMetrics.advanceWidth) + 1
                    Accessible.role: Accessible.Heading
                    Accessible.name: text
                }
                SymbolIcon {
                    objectName: "verifiedMark"
                    visible: screen.hasUser && screen.bridge.verified
                    iconName: "tolvena-verified"
                    color: Theme.accent
                    size: 16
                    Accessible.ignored: false
                    Accessible.role: Accessible.Graphic
                    Accessible.name: "Verified"
                }
                Item { Layout.fillWidth: true }
            }
            Label {
                objectName: "personFullName"
                visible: text !== ""
                text: screen.hasUser ? screen.bridge.fullName : ""
                elide: Text.ElideRight
                maximumLineCount: 1
                Layout.fillWidth: true
            }
            Label {
                objectName: "personFacts"
                text: !screen.hasUser ? ""
                      : screen.bridge.location !== ""
                        ? screen.bridge.followersText + " · " + screen.bridge.location
                        : screen.bridge.followersText
                font.pointSize: Theme.captionSize
                color: Theme.secondary
                elide: Text.ElideRight
                maximumLineCount: 1
                Layout.fillWidth: true
            }
            Label {
                objectName: "personDescription"
                visible: text !== ""
                text: screen.hasUser ? screen.bridge.descriptionHtml : ""
                textFormat: Text.StyledText
                linkColor: Theme.accent
                wrapMode: Text.Wrap
                maximumLineCount: 4
                elide: Text.ElideRight
                Layout.fillWidth: true
                Layout.topMargin: 4
                onLinkActivated: (link) => App.openTextLink(link)
                Accessible.name: screen.hasUser ? screen.bridge.description : ""
                HoverHandler {
                    cursorShape: parent.hoveredLink !== "" ? Qt.PointingHandCursor
                                                           : Qt.ArrowCursor
                }
            }
        }
        Button {
            objectName: "followButton"
            readonly property bool followed: screen.hasUser && screen.bridge.followed
            text: followed ? "Unfollow" : "Follow"
            highlighted: !followed
            enabled: App.auth.authed
            Layout.alignment: Qt.AlignTop
            Accessible.name: text
            Accessible.onPressAction: clicked()
            onClicked: screen.bridge.setFollowed(!followed)
        }
    }

    TabBar {
        id: tabs
        objectName: "personTabs"
        visible: screen.hasUser
        Layout.fillWidth: true
        Layout.leftMargin: 12
        Accessible.name: "Lists"
        background: null
        PageTab { objectName: "tracksTab"; text: "Tracks" }
        PageTab { objectName: "playlistsTab"; text: "Playlists" }
        PageTab { objectName: "repostsTab"; text: "Reposts" }
    }
    Divider { visible: screen.hasUser }

    StackLayout {
        visible: screen.hasUser
        currentIndex: tabs.currentIndex
        Layout.fillWidth: true
        Layout.fillHeight: true

        // Tracks, playlists and reposts, in the tabs' order; a track plays
        // its list from its row, a playlist opens.
        Repeater {
            model: 3
            delegate: Item {
                id: page
                required property int index
                readonly property var source: !screen.bridge ? null
                    : page.index === 0 ? screen.bridge.tracks
                    : page.index === 1 ? screen.bridge.playlists : screen.bridge.reposts
                readonly property bool empty: !page.source || page.source.count === 0
                readonly property string what: ["tracks", "playlists", "reposts"][page.index]

                TrackList {
                    objectName: page.what + "List"
                    anchors.fill: parent
                    visible: page.index !== 1 && !page.empty
                    model: page.index !== 1 ? page.source : null
                    Accessible.name: page.index === 0 ? "Tracks" : "Reposts"
                    onActivated: (trackId) => App.playback.playFrom(page.source, trackId)
                }
                PlaylistList {
                    objectName: "playlistsList"
                    anchors.fill: parent
                    visible: page.index === 1 && !page.empty
                    model: page.index === 1 ? page.source : null
                    Accessible.name: "Playlists"
                }
                ListState {
                    anchors.fill: parent
                    visible: page.empty
                    loading: !!screen.bridge && screen.bridge.loading
                    error: page.source && page.source.more ? page.source.more.error : ""
                    emptyText: "No " + page.what + " yet."
                    onRetry: screen.bridge.refresh()
                }
            }
        }
    }

    // Before the profile has come: loading, why it failed, or signed out.
    ListState {
        objectName: "personState"
        visible: !screen.hasUser
        loading: !!screen.bridge && screen.bridge.loading
        error: screen.bridge ? screen.bridge.error : ""
        emptyText: App.auth.authed ? "" : "Sign in to see people's pages."
        onRetry: screen.bridge.refresh()
        Layout.fillWidth: true
        Layout.fillHeight: true
    }
}
