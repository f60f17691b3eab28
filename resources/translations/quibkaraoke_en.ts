<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="ja">
<context>
    <name>Notices</name>
    <message>
        <source>パスワードは現在サポートしていません(^-^;)</source>
        <translation>Changing the password is not supported yet (^-^;)</translation>
    </message>
    <message>
        <source>%1 に書き込めません</source>
        <translation>Cannot write to %1</translation>
    </message>
</context>
<context>
    <name>SettingItems</name>
    <message>
        <source>センター</source>
        <translation>Centre</translation>
    </message>
    <message>
        <source>クロス</source>
        <translation>Cross</translation>
    </message>
    <message>
        <source>縦スクロール</source>
        <translation>Vertical scroll</translation>
    </message>
    <message>
        <source>センター（拡散）</source>
        <translation>Centre (scatter)</translation>
    </message>
    <message>
        <source>スライド</source>
        <translation>Slide</translation>
    </message>
    <message>
        <source>センター（透過）</source>
        <translation>Centre (fade)</translation>
    </message>
    <message>
        <source>アップ</source>
        <translation>Up</translation>
    </message>
    <message>
        <source>サイド</source>
        <translation>Side</translation>
    </message>
    <message>
        <source>なし</source>
        <translation>None</translation>
    </message>
    <message>
        <source>シネマ</source>
        <translation>Cinema</translation>
    </message>
    <message>
        <source>デジタル</source>
        <translation>Digital</translation>
    </message>
    <message>
        <source>擬似インターレス</source>
        <translation>Pseudo-interlace</translation>
    </message>
    <message>
        <source>カラー</source>
        <translation>Colour</translation>
    </message>
    <message>
        <source>ブラック</source>
        <translation>Black</translation>
    </message>
    <message>
        <source>ホワイト</source>
        <translation>White</translation>
    </message>
    <message>
        <source>網掛け</source>
        <translation>Stripes</translation>
    </message>
    <message>
        <source>塗りつぶし</source>
        <translation>Solid</translation>
    </message>
    <message>
        <source>（ランダム）</source>
        <translation>(Random)</translation>
    </message>
    <message>
        <source>宇宙飛行</source>
        <translation>Space flight</translation>
    </message>
    <message>
        <source>レーザー</source>
        <translation>Laser</translation>
    </message>
    <message>
        <source>波紋</source>
        <translation>Ripples</translation>
    </message>
    <message>
        <source> 0%（軽い）</source>
        <translation> 0% (fast)</translation>
    </message>
</context>
<context>
    <name>quib::TSetting</name>
    <message>
        <source>BGMファイルの選択</source>
        <translation>Choose the music file</translation>
    </message>
    <message>
        <source>オーディオファイル</source>
        <translation>Audio files</translation>
    </message>
    <message>
        <source>メッセージファイルの選択</source>
        <translation>Choose the lyrics file</translation>
    </message>
    <message>
        <source>歌詞ファイル</source>
        <translation>Lyrics files</translation>
    </message>
    <message>
        <source>画像フォルダの選択</source>
        <translation>Choose the picture folder</translation>
    </message>
    <message>
        <source>設定</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>再生時にボリュームを指定する</source>
        <translation>Set the volume on playing</translation>
    </message>
    <message>
        <source>デバッグモード</source>
        <translation>Debug mode</translation>
    </message>
    <message>
        <source>タイムタグ入力</source>
        <translation>Time-tag input</translation>
    </message>
    <message>
        <source>停止条件</source>
        <translation>Stop on</translation>
    </message>
    <message>
        <source>キー入力</source>
        <translation>Key press</translation>
    </message>
    <message>
        <source>マウス移動</source>
        <translation>Mouse move</translation>
    </message>
    <message>
        <source>マウスクリック</source>
        <translation>Mouse click</translation>
    </message>
    <message>
        <source>BGMを鳴らす</source>
        <translation>Play music</translation>
    </message>
    <message>
        <source>フォルダ内連続再生</source>
        <translation>Play the whole folder</translation>
    </message>
    <message>
        <source>サブフォルダも</source>
        <translation>Subfolders too</translation>
    </message>
    <message>
        <source>BGMにメッセージをなんとなく合わせる</source>
        <translation>Roughly fit the lyrics to the music</translation>
    </message>
    <message>
        <source>テキストを表示</source>
        <translation>Show lyrics</translation>
    </message>
    <message>
        <source>CD+Gの背景を透過</source>
        <translation>See-through CD+G background</translation>
    </message>
    <message>
        <source>ほかのモニターにも背景を表示</source>
        <translation>Backgrounds on the other monitors too</translation>
    </message>
    <message>
        <source>画像を表示</source>
        <translation>Show pictures</translation>
    </message>
    <message>
        <source>モノクロ化</source>
        <translation>Monochrome</translation>
    </message>
    <message>
        <source>暗透過（重い）</source>
        <translation>Dark blend (slow)</translation>
    </message>
    <message>
        <source>ワイプ</source>
        <translation>Wipe</translation>
    </message>
    <message>
        <source>スタイル</source>
        <translation>Style</translation>
    </message>
    <message>
        <source>透過率：</source>
        <translation>Transparency:</translation>
    </message>
    <message>
        <source>動作オプション</source>
        <translation>Options</translation>
    </message>
    <message>
        <source>ノイズ</source>
        <translation>Noise</translation>
    </message>
    <message>
        <source>タイプ</source>
        <translation>Type</translation>
    </message>
    <message>
        <source>カラー</source>
        <translation>Colour</translation>
    </message>
    <message>
        <source>テキスト</source>
        <translation>Text</translation>
    </message>
    <message>
        <source>ボールド</source>
        <translation>Bold</translation>
    </message>
    <message>
        <source>イタリック</source>
        <translation>Italic</translation>
    </message>
    <message>
        <source>アンダーライン</source>
        <translation>Underline</translation>
    </message>
    <message>
        <source>指定する</source>
        <translation>Use this font</translation>
    </message>
    <message>
        <source>タイミング遅延</source>
        <translation>Timing delay</translation>
    </message>
    <message>
        <source>ミリ秒</source>
        <translation>ms</translation>
    </message>
    <message>
        <source>文字サイズ</source>
        <translation>Text size</translation>
    </message>
    <message>
        <source>テキスト背景</source>
        <translation>Text background</translation>
    </message>
    <message>
        <source>背景</source>
        <translation>Background</translation>
    </message>
    <message>
        <source>エフェクトオプション</source>
        <translation>Effects</translation>
    </message>
    <message>
        <source>タイムタグ</source>
        <translation>Time tags</translation>
    </message>
    <message>
        <source>擬似追っかけする。</source>
        <translation>Colour timed lines as if sung.</translation>
    </message>
    <message>
        <source>カラオケタグ＆「伺か」タグ</source>
        <translation>Karaoke and wait tags</translation>
    </message>
    <message>
        <source>追っかけしない。</source>
        <translation>Do not colour word by word.</translation>
    </message>
    <message>
        <source>難しい設定</source>
        <translation>Advanced</translation>
    </message>
    <message>
        <source>独自方式パスワード</source>
        <translation>Own password</translation>
    </message>
    <message>
        <source>使用する</source>
        <translation>Use</translation>
    </message>
    <message>
        <source>パスワード</source>
        <translation>Password</translation>
    </message>
    <message>
        <source>QUIBカラオケスクリーンセーバー</source>
        <translation>QUIB Karaoke Screensaver</translation>
    </message>
    <message>
        <source>キャンセル</source>
        <translation>Cancel</translation>
    </message>
</context>
</TS>
