#!/usr/bin/env python3
"""Writes the fuzz targets' seed corpora from a running stand-in's answers.

    build/bench-rel/standin/tolvena-standin --port 0 --state-dir /tmp/s > /tmp/s.env &
    python3 fuzz/collect_seeds.py /tmp/s.env fuzz/corpus

The first argument is a file holding the lines the stand-in printed up to
"ready". Pages are asked for with small limits so that each seed stays a few
kilobytes: the fuzzer mutates small inputs much faster, and a page of three
likes reaches every path a page of two hundred does. The files for state.json
and settings.json come from the formats the core writes, as no service serves
them.
"""

import json
import pathlib
import ssl
import sys
import urllib.parse
import urllib.request


def main() -> None:
    env = {}
    for line in pathlib.Path(sys.argv[1]).read_text().splitlines():
        if "=" in line:
            key, value = line.split("=", 1)
            env[key] = value
    out = pathlib.Path(sys.argv[2])
    tls = ssl.create_default_context(cafile=env["TOLVENA_CA_BUNDLE"])

    def fetch(url, method="GET", body=None, headers=None):
        req = urllib.request.Request(url, method=method, data=body, headers=headers or {})
        with urllib.request.urlopen(req, context=tls) as answer:
            return answer.read(), answer.headers.get("Content-Type", "")

    admin = env["TOLVENA_STANDIN_ADMIN"]
    api_base = env["TOLVENA_API_BASE"]
    issued = json.loads(fetch(admin + "/token", "POST", b"{}")[0])
    client_id = json.loads(fetch(admin + "/client-id")[0])["client_id"]
    examples = json.loads(fetch(admin + "/catalogue")[0])["examples"]
    auth = {"Authorization": "OAuth " + issued["token"]}

    def api(path):
        sep = "&" if "?" in path else "?"
        return fetch(f"{api_base}{path}{sep}client_id={client_id}", headers=auth)[0]

    def save(target, name, data):
        folder = out / target
        folder.mkdir(parents=True, exist_ok=True)
        (folder / name).write_bytes(data if isinstance(data, bytes) else data.encode())

    me = issued["user_id"]
    save("stream_page", "stream-3", api("/stream?limit=3"))
    save("search_page", "search-tracks", api("/search/tracks?q=a&limit=3"))
    save("search_page", "search-mixed", api("/search?q=e&limit=4"))
    save("likes_page", "likes-3", api(f"/users/{me}/likes?limit=3"))
    save("reposts_page", "reposts-3", api(f"/stream/users/{me}/reposts?limit=3"))
    save("library_page", "library-3", api("/me/library/all?limit=3"))
    save("playlist", "playlist", api(f"/playlists/{examples['playlist']}"))
    save("playlist", "own-playlist", api(f"/playlists/{examples['own_playlist']}"))

    tracks = {}
    for kind in ("hls_aac", "progressive_mp3", "drm_only", "preview_only", "preview_first",
                 "blocked"):
        ids = examples[kind]
        track_id = ids[0] if isinstance(ids, list) else ids
        tracks[kind] = api(f"/tracks/{track_id}")
        save("track", kind, tracks[kind])
    chunk = ",".join(str(json.loads(t)["id"]) for t in list(tracks.values())[:3])
    save("tracks_chunk", "chunk-3", api(f"/tracks?ids={chunk}"))

    for kind in ("hls_aac", "progressive_mp3"):
        track = json.loads(tracks[kind])
        for i, tc in enumerate(track["media"]["transcodings"][:2]):
            if "encrypted" in tc["format"]["protocol"]:
                continue
            url = (f"{tc['url']}?client_id={client_id}"
                   f"&track_authorization={track['track_authorization']}")
            save("transcoding_answer", f"{kind}-{i}", fetch(url, headers=auth)[0])

    blob = [{"name": c["name"], "value": c["value"], "domain": c.get("domain"),
             "path": c.get("path"), "expires": c.get("expires")} for c in issued["cookies"]]
    save("cookie_blob", "sign-in", json.dumps(blob, separators=(",", ":")))
    save("cookie_blob", "host-only", '[{"name":"sc_anonymous_id","value":"1-2-3",'
         '"domain":null,"path":null,"expires":null}]')

    save("rfc3339", "expires", issued["expires"])
    save("rfc3339", "offset-fraction", "2031-01-01T02:00:00.250+02:00")
    save("rfc3339", "zulu", "2025-03-01t12:00:00.123456789z")

    manifest, _ = fetch(env["TOLVENA_UPDATE_URL"])
    save("release_manifest", "latest", manifest)
    version = json.loads(manifest)["version"]
    save("version", "served-vs-running", f"{version}\0" + "0.1.0")
    save("version", "pre-release", "v1.4.0-beta.2+build.7\0 1.4.0 ")

    page, _ = fetch(env["TOLVENA_WEB_ORIGIN"] + "/")
    # The target looks for bundles on the service's own asset origin.
    save("discovery_page", "home",
         page.replace(env["TOLVENA_ASSET_ORIGIN"].encode(), b"https://a-v2.sndcdn.com"))
    bundles = [line.split('src="', 1)[1].split('"', 1)[0]
               for line in page.decode().splitlines() if 'src="' in line and ".js" in line]
    for i, url in enumerate(bundles):
        script, _ = fetch(url)
        # A few kilobytes of each: around the client id where there is one.
        at = script.find(b"client_id:")
        start = max(0, at - 2048) if at >= 0 else 0
        if at >= 0 or i == 0:
            save("bundle_script", f"bundle-{i}", script[start:start + 4096])

    body, content_type = fetch(f"{api_base}/me?client_id={client_id}", headers=auth)
    save("charset", "me-json", content_type.encode() + b"\0" + body)
    save("charset", "latin1", b"text/html; charset=ISO-8859-1\0caf\xe9 \x80")
    save("charset", "utf16", b"text/plain; charset=utf-16\0\xff\xfea\x00\x3d\xd8\xb5\xdf")

    # People, their lists, and what links resolve to.
    person = examples["followed_user"]
    save("people_page", "followings-3", api("/me/followings?limit=3"))
    save("people_page", "search-users", api("/search/users?q=a&limit=3"))
    save("people_page", "user-playlists", api(f"/users/{person}/playlists_without_albums?limit=3"))
    save("people_page", "following-ids", api("/me/followings/ids?limit=5"))
    links = examples["links"]
    for kind in ("user", "track", "playlist"):
        save("resolved", kind, api("/resolve?url=" + urllib.parse.quote(links[kind], safe="")))
    for kind in ("track_in_playlist", "track_at_time", "secret_track", "unknown"):
        save("service_link", kind, links[kind])
    save("service_link", "bare", "soundcloud.com/artist/track?in=artist/sets/late#t=1m05s")

    save("history_json", "two", '{"tracks":[{"id":3000000001,"title":"Road \\u2019","artist":"Mira",'
         '"duration_ms":61500,"artwork_url":null,"permalink_url":"https://soundcloud.com/m/road",'
         '"drm":false,"blocked":false,"preview":true,"full_duration_ms":200000,"artist_id":9},'
         '{"id":2,"title":"x","artist":"y","duration_ms":0}]}')

    save("state_json", "queue", '{"queue_ids":[3000000001,2,3],"current_index":1,'
         '"current_track_id":2,"pos_ms":61500}')
    save("state_json", "empty", '{"queue_ids":[],"current_index":null,'
         '"current_track_id":null,"pos_ms":0}')
    save("settings_json", "settings", '{"volume":0.8,"sidebar_width":240,'
         '"sidebar_visible":true,"dismissed_update_version":"0.2.0"}')
    save("settings_json", "defaults", '{"volume":null,"sidebar_width":240,'
         '"sidebar_visible":false,"dismissed_update_version":null}')

    # The JSON reader's own targets read no answer of the service.
    save("repeated_member", "nested", '{"a":[{"id":1},{"id":2,"x":{"k":1}}],"u\\u0072l":"x",'
         '"url":"y"}')
    save("repeated_member", "cookies", json.dumps(blob, separators=(",", ":")))
    save("lenient_reader", "release", '{"id":7,"title":"Road","credits":[{"name":"Mira",'
         '"share":50,"extra":{}}],"gains":[0.5,null,-1],"links":{"web":"https://x.io"},'
         '"hidden":false}')
    save("lenient_reader", "broken", '{"id":7,"title":5,"credits":[{"share":"x"}],'
         '"gains":[true],"links":[],"hidden":null}')


if __name__ == "__main__":
    main()
