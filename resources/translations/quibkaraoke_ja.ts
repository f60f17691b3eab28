<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja" sourcelanguage="en">
<context>
    <name>Usage</name>
    <message>
        <source>Usage: %1 [switch]
A karaoke screen saver: plays a song and shows its lyrics while the desktop idles.

  /s            run the saver full screen (what an idle tool such as xss-lock starts)
  /c, nothing   open the settings dialog
  /p &lt;id&gt;       run a silent preview inside the X11 window &lt;id&gt; (decimal)
  /a            change the password (not supported)
  -root         as a display mode of the screen-saver daemon, which names its
                window in XSCREENSAVER_WINDOW
  --help        show this text
  --version     show the version

&quot;-&quot; works like &quot;/&quot; (-s is /s). Settings: $XDG_CONFIG_HOME/QUIBKARAOKE.ini.
Exit status: 0 at a normal end, 255 for an unknown switch or when another copy runs.
</source>
        <translation>使い方: %1 [スイッチ]
カラオケスクリーンセーバー: デスクトップが休んでいる間、曲を鳴らして歌詞を表示します。

  /s            全画面でセーバーを動かす (xss-lock などの待機ツールが起動する形)
  /c, なし      設定ダイアログを開く
  /p &lt;id&gt;       X11 ウィンドウ &lt;id&gt; (10 進数) の中で音なしのプレビューを動かす
  /a            パスワードを変更する (未サポート)
  -root         スクリーンセーバーデーモンの表示モードとして動く
                (ウィンドウは XSCREENSAVER_WINDOW で渡される)
  --help        この説明を表示する
  --version     バージョンを表示する

&quot;-&quot; は &quot;/&quot; と同じです (-s は /s)。設定: $XDG_CONFIG_HOME/QUIBKARAOKE.ini
終了コード: 正常終了で 0、知らないスイッチや別のセーバーが動いているときは 255。
</translation>
    </message>
</context>
</TS>
