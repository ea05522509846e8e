import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tolvena

// The people the signed-in person follows, the latest first; the list grows
// as it is scrolled, and a person opens their page.
ColumnLayout {
    id: screen

    readonly property var following: App.following
    readonly property bool empty: screen.following.users.count === 0

    spacing: 0

    Component.onCompleted: Loads.followingShown()

    ScreenHeader {
        title: App.sectionTitle
        RefreshTool {
            loading: screen.following.loading
            onRefresh: screen.following.refresh()
        }
    }
    Divider {}
    ErrorBanner {
        objectName: "listError"
        visible: screen.following.error !== "" && !screen.empty
        message: screen.following.error
    }
    PeopleList {
        objectName: "followingList"
        visible: !screen.empty
        model: screen.following.users
        Accessible.name: "Following"
        Layout.fillWidth: true
        Layout.fillHeight: true
    }
    ListState {
        visible: screen.empty
        loading: screen.following.loading
        error: screen.following.error
        emptyText: App.auth.authed ? "You don't follow anyone yet."
                                   : "Sign in to see who you follow."
        onRetry: screen.following.refresh()
        Layout.fillWidth: true
        Layout.fillHeight: true
    }
}
