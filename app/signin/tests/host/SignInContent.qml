import QtQuick
import Tolvena
import Tolvena.SignIn

// The sheet's content: a capture becomes the auth bridge's signIn and
// closes the sheet; "Close" and Escape only close it.
LoginSheet {
    webOrigin: App.signInOrigin
    extraAuthorities: App.extraAuthorities
    onCaptured: credentials => {
        App.auth.signIn(credentials)
        App.showLogin = false
    }
    onCloseRequested: App.showLogin = false
}
