import QtQuick
import Tolvena
import Tolvena.SignIn

// The sheet's content: a capture becomes the auth bridge's saveToken and
// closes the sheet; "Close" and Escape only close it.
LoginSheet {
    onCaptured: (token, expires, cookies) => {
        App.auth.saveToken(token, expires, cookies)
        App.showLogin = false
    }
    onCloseRequested: App.showLogin = false
}
