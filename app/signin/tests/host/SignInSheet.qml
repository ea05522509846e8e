import QtQuick
import Tolvena
import Tolvena.SignIn

// The sign-in sheet over the main window: a capture becomes the auth
// bridge's saveToken and closes the sheet; "Close" and Escape only close it.
LoginWindow {
    onCaptured: (token, expires, cookies) => {
        App.auth.saveToken(token, expires, cookies)
        App.showLogin = false
    }
    onCloseRequested: App.showLogin = false
}
