<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="ja">
<context>
    <name>CodeTags</name>
    <message>
        <source>%1（優先設定で判定）</source>
        <translation>%1 (by the preference)</translation>
    </message>
    <message>
        <source>%1：%2 行</source>
        <translation>%1: %2 lines</translation>
    </message>
    <message>
        <source>前回の変換で判定された行数</source>
        <translation>Lines of each code in the last run</translation>
    </message>
    <message>
        <source>%1（EUC-JP とも Shift_JIS とも読めるため、優先設定で判定）</source>
        <translation>%1 (reads as EUC-JP and Shift_JIS alike; settled by the preference)</translation>
    </message>
    <message>
        <source>入力 %1 行目</source>
        <translation>Input line %1</translation>
    </message>
</context>
<context>
    <name>FileLoader</name>
    <message>
        <source>ファイル &quot;%1&quot; には、ウィンドウが扱える %2 (%3 バイト) を超える行があります。長い行は quelbrin-decode で変換してください</source>
        <translation>File &quot;%1&quot; has a line longer than the %2 (%3 bytes) the window takes. Convert long lines with quelbrin-decode</translation>
    </message>
</context>
<context>
    <name>FindBar</name>
    <message>
        <source>次へ</source>
        <translation>Next</translation>
    </message>
    <message>
        <source>前へ</source>
        <translation>Previous</translation>
    </message>
    <message>
        <source>大文字と小文字を区別</source>
        <translation>Match case</translation>
    </message>
    <message>
        <source>検索</source>
        <translation>Find</translation>
    </message>
    <message>
        <source>検索する文字列</source>
        <translation>Text to find</translation>
    </message>
    <message>
        <source>次を検索</source>
        <translation>Find next</translation>
    </message>
    <message>
        <source>前を検索</source>
        <translation>Find previous</translation>
    </message>
    <message>
        <source>検索を閉じる (Esc)</source>
        <translation>Close Find (Esc)</translation>
    </message>
    <message>
        <source>検索を閉じる</source>
        <translation>Close Find</translation>
    </message>
    <message>
        <source>検索の結果</source>
        <translation>Find result</translation>
    </message>
    <message>
        <source>見つかりません</source>
        <translation>Not found</translation>
    </message>
    <message>
        <source>先頭から検索しました</source>
        <translation>Wrapped to the top</translation>
    </message>
    <message>
        <source>末尾から検索しました</source>
        <translation>Wrapped to the bottom</translation>
    </message>
    <message numerus="yes">
        <source>%n 件</source>
        <translation>
            <numerusform>%n match</numerusform>
            <numerusform>%n matches</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>GoToLineDialog</name>
    <message>
        <source>行へ移動</source>
        <translation>Go to Line</translation>
    </message>
    <message>
        <source>行番号 (1 - %1):</source>
        <translation>Line number (1 - %1):</translation>
    </message>
    <message>
        <source>行番号</source>
        <translation>Line number</translation>
    </message>
</context>
<context>
    <name>LineView</name>
    <message>
        <source>コピー(&amp;C)</source>
        <translation>&amp;Copy</translation>
    </message>
    <message>
        <source>すべてを選択(&amp;A)</source>
        <translation>Select &amp;All</translation>
    </message>
    <message>
        <source>元に戻す(&amp;U)</source>
        <translation>&amp;Undo</translation>
    </message>
    <message>
        <source>やり直し(&amp;R)</source>
        <translation>&amp;Redo</translation>
    </message>
    <message>
        <source>切り取り(&amp;T)</source>
        <translation>Cu&amp;t</translation>
    </message>
    <message>
        <source>貼り付け(&amp;P)</source>
        <translation>&amp;Paste</translation>
    </message>
    <message>
        <source>削除</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>ウィンドウが扱える 1 MiB (1,048,576 バイト) を超える行は入れられません。長い行は quelbrin-decode で変換してください</source>
        <translation>Lines longer than the 1 MiB (1,048,576 bytes) the window takes cannot be put in. Convert long lines with quelbrin-decode</translation>
    </message>
</context>
<context>
    <name>MemoryCheck</name>
    <message>
        <source>不明</source>
        <translation>unknown</translation>
    </message>
    <message>
        <source>ファイル &quot;%1&quot; を開くには約 %2 MB のメモリが必要ですが、使えるのは %3 MB です。入力はそのままです</source>
        <translation>Opening file &quot;%1&quot; needs about %2 MB of memory, but only %3 MB is available. The input is left as it was</translation>
    </message>
    <message>
        <source>変換の途中でメモリが足りなくなりました。出力には約 %1 MB が必要ですが、使えるのは %2 MB です。出力は空にしました</source>
        <translation>Memory ran out during the conversion. The output needs about %1 MB, but only %2 MB is available. The output has been emptied</translation>
    </message>
    <message>
        <source>変換には約 %1 MB のメモリが必要ですが、使えるのは %2 MB です。入力も出力もそのままです</source>
        <translation>Converting needs about %1 MB of memory, but only %2 MB is available. The input and the output are left as they were</translation>
    </message>
    <message>
        <source>貼り付けには約 %1 MB のメモリが必要ですが、使えるのは %2 MB です。入力はそのままです</source>
        <translation>Pasting needs about %1 MB of memory, but only %2 MB is available. The input is left as it was</translation>
    </message>
    <message>
        <source>メモリが足りません。使えるのは %1 MB です</source>
        <translation>Out of memory: %1 MB is available</translation>
    </message>
</context>
<context>
    <name>RunHost</name>
    <message>
        <source>入力は %1 行あります。変換できるのは %2 行までです。入力も出力もそのままです</source>
        <translation>The input has %1 lines; up to %2 lines can be converted. The input and the output are left as they were</translation>
    </message>
</context>
<context>
    <name>SaveAsDialog</name>
    <message>
        <source>すべてのファイル (*)</source>
        <translation>All files (*)</translation>
    </message>
    <message>
        <source>テキストファイル (*.txt)</source>
        <translation>Text files (*.txt)</translation>
    </message>
    <message>
        <source>文字コード：</source>
        <translation>Encoding:</translation>
    </message>
</context>
<context>
    <name>TAboutBox</name>
    <message>
        <source>バージョン情報</source>
        <translation>About</translation>
    </message>
    <message>
        <source>製品名</source>
        <translation>Product name</translation>
    </message>
    <message>
        <source>バージョン</source>
        <translation>Version</translation>
    </message>
    <message>
        <source>著作権表記</source>
        <translation>Copyright</translation>
    </message>
    <message>
        <source>コメント</source>
        <translation>Comments</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>%1 について</source>
        <translation>About %1</translation>
    </message>
</context>
<context>
    <name>TMainForm</name>
    <message>
        <source>Quelbrin</source>
        <translation>Quelbrin</translation>
    </message>
    <message>
        <source>変換元：</source>
        <translation>Input:</translation>
    </message>
    <message>
        <source>変換結果：</source>
        <translation>Output:</translation>
    </message>
    <message>
        <source>ファイル(&amp;F)</source>
        <translation>&amp;File</translation>
    </message>
    <message>
        <source>編集(&amp;E)</source>
        <translation>&amp;Edit</translation>
    </message>
    <message>
        <source>ヘルプ(&amp;H)</source>
        <translation>&amp;Help</translation>
    </message>
    <message>
        <source>ツールバー</source>
        <translation>Toolbar</translation>
    </message>
    <message>
        <source>開く(&amp;O)...</source>
        <translation>&amp;Open…</translation>
    </message>
    <message>
        <source>開く</source>
        <translation>Open</translation>
    </message>
    <message>
        <source>Ctrl+O</source>
        <translation>Ctrl+O</translation>
    </message>
    <message>
        <source>名前を付けて保存(&amp;S)...</source>
        <translation>Save &amp;As…</translation>
    </message>
    <message>
        <source>名前を付けて保存</source>
        <translation>Save As</translation>
    </message>
    <message>
        <source>Ctrl+S</source>
        <translation>Ctrl+S</translation>
    </message>
    <message>
        <source>変換(&amp;C)</source>
        <translation>&amp;Convert</translation>
    </message>
    <message>
        <source>変換</source>
        <translation>Convert</translation>
    </message>
    <message>
        <source>Ctrl+Return</source>
        <translation>Ctrl+Return</translation>
    </message>
    <message>
        <source>停止(&amp;T)</source>
        <translation>S&amp;top</translation>
    </message>
    <message>
        <source>停止</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>次のエラー行(&amp;N)</source>
        <translation>&amp;Next Error Line</translation>
    </message>
    <message>
        <source>次のエラー行</source>
        <translation>Next Error Line</translation>
    </message>
    <message>
        <source>F8</source>
        <translation>F8</translation>
    </message>
    <message>
        <source>設定(&amp;Z)</source>
        <translation>O&amp;ptions…</translation>
    </message>
    <message>
        <source>設定</source>
        <translation>Options</translation>
    </message>
    <message>
        <source>終了(&amp;X)</source>
        <translation>E&amp;xit</translation>
    </message>
    <message>
        <source>終了</source>
        <translation>Exit</translation>
    </message>
    <message>
        <source>元に戻す(&amp;U)</source>
        <translation>&amp;Undo</translation>
    </message>
    <message>
        <source>元に戻す</source>
        <translation>Undo</translation>
    </message>
    <message>
        <source>Ctrl+Z</source>
        <translation>Ctrl+Z</translation>
    </message>
    <message>
        <source>切り取り(&amp;T)</source>
        <translation>Cu&amp;t</translation>
    </message>
    <message>
        <source>切り取り</source>
        <translation>Cut</translation>
    </message>
    <message>
        <source>Ctrl+X</source>
        <translation>Ctrl+X</translation>
    </message>
    <message>
        <source>コピー(&amp;C)</source>
        <translation>&amp;Copy</translation>
    </message>
    <message>
        <source>コピー</source>
        <translation>Copy</translation>
    </message>
    <message>
        <source>Ctrl+C</source>
        <translation>Ctrl+C</translation>
    </message>
    <message>
        <source>貼り付け(&amp;P)</source>
        <translation>&amp;Paste</translation>
    </message>
    <message>
        <source>貼り付け</source>
        <translation>Paste</translation>
    </message>
    <message>
        <source>Ctrl+V</source>
        <translation>Ctrl+V</translation>
    </message>
    <message>
        <source>削除(&amp;D)</source>
        <translation>&amp;Delete</translation>
    </message>
    <message>
        <source>削除</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>Del</source>
        <translation>Del</translation>
    </message>
    <message>
        <source>すべてを選択(&amp;A)</source>
        <translation>Select &amp;All</translation>
    </message>
    <message>
        <source>すべてを選択</source>
        <translation>Select All</translation>
    </message>
    <message>
        <source>Ctrl+A</source>
        <translation>Ctrl+A</translation>
    </message>
    <message>
        <source>クリア(&amp;Z)</source>
        <translation>C&amp;lear</translation>
    </message>
    <message>
        <source>クリア</source>
        <translation>Clear</translation>
    </message>
    <message>
        <source>Quelbrin について(&amp;A)</source>
        <translation>&amp;About Quelbrin</translation>
    </message>
    <message>
        <source>Shift_JIS の文字にならないバイトが %1 個あり、U+FFFD に置き換えて保存しました。</source>
        <translation>Saved with U+FFFD in place of %1 bytes that are no Shift_JIS character.</translation>
    </message>
    <message>
        <source>Ctrl+Q</source>
        <translation>Ctrl+Q</translation>
    </message>
    <message>
        <source>ファイル &quot;%1&quot; は読み込みの間に大きさが変わりました。読み込んだ内容は途中で書き換えられたものかもしれません。</source>
        <translation>The file &quot;%1&quot; changed size while it was read. What was read may have changed part way through.</translation>
    </message>
    <message>
        <source>キャンセル</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>出力を保存しています…</source>
        <translation>Saving the output…</translation>
    </message>
    <message>
        <source>行へ移動(&amp;G)...</source>
        <translation>&amp;Go to Line…</translation>
    </message>
    <message>
        <source>行へ移動</source>
        <translation>Go to Line</translation>
    </message>
    <message>
        <source>Ctrl+G</source>
        <translation>Ctrl+G</translation>
    </message>
    <message>
        <source>検索(&amp;F)...</source>
        <translation>&amp;Find…</translation>
    </message>
    <message>
        <source>検索</source>
        <translation>Find</translation>
    </message>
    <message>
        <source>Ctrl+F</source>
        <translation>Ctrl+F</translation>
    </message>
    <message>
        <source>クリップボードを待っています… (Esc)</source>
        <translation>Waiting for the clipboard… (Esc)</translation>
    </message>
    <message>
        <source>クリップボードから読み込んでいます… %1 MiB (Esc)</source>
        <translation>Reading the clipboard… %1 MiB (Esc)</translation>
    </message>
    <message>
        <source>貼り付けています… (Esc)</source>
        <translation>Pasting… (Esc)</translation>
    </message>
</context>
<context>
    <name>TOptionsDlg</name>
    <message>
        <source>設定</source>
        <translation>Options</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>キャンセル</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>表示フォント</source>
        <translation>Font</translation>
    </message>
    <message>
        <source>フォント名</source>
        <translation>Font name</translation>
    </message>
    <message>
        <source>変更...</source>
        <translation>Change…</translation>
    </message>
    <message>
        <source>表示</source>
        <translation>Display</translation>
    </message>
    <message>
        <source>ウィンドウ幅に合わせて折り返す</source>
        <translation>Word wrap</translation>
    </message>
    <message>
        <source>URLをハイライト表示</source>
        <translation>Highlight links</translation>
    </message>
    <message>
        <source>変換オプション</source>
        <translation>Conversion</translation>
    </message>
    <message>
        <source>EUC-JP を Shift_JIS よりも優先する</source>
        <translation>Prefer EUC-JP to Shift_JIS</translation>
    </message>
    <message>
        <source>「\x」 を 「%」 に置き換える</source>
        <translation>Read &quot;\x&quot; as &quot;%&quot;</translation>
    </message>
</context>
<context>
    <name>UriOpener</name>
    <message>
        <source>アドレスとして読めない形です。</source>
        <translation>It cannot be read as an address.</translation>
    </message>
    <message>
        <source>開くアプリケーションが見つからないか、起動できませんでした。</source>
        <translation>No application to open it was found, or it could not be started.</translation>
    </message>
    <message>
        <source>リンク &quot;%1&quot; を開けません。%2</source>
        <translation>Cannot open the link &quot;%1&quot;. %2</translation>
    </message>
</context>
<context>
    <name>main</name>
    <message>
        <source>詳しくは &quot;quelbrin --help&quot; を見てください。</source>
        <translation>Try &quot;quelbrin --help&quot; for more information.</translation>
    </message>
    <message>
        <source>--settings-path の後に引数は取れません</source>
        <translation>--settings-path takes no other argument</translation>
    </message>
    <message>
        <source>開けるファイルは一つだけです</source>
        <translation>only one file can be opened</translation>
    </message>
    <message>
        <source>不明なオプションです: %1</source>
        <translation>unknown option: %1</translation>
    </message>
    <message>
        <source>オプション %1 には値が必要です</source>
        <translation>option %1 needs a value</translation>
    </message>
    <message>
        <source>Qt のオプション (どれもハイフン 2 つでも書けます):
  -platform NAME[:OPTIONS]  プラットフォーム: xcb、wayland、offscreen など
  -platformpluginpath DIR   プラットフォームのプラグインを探すフォルダー
  -platformtheme NAME       プラットフォームのテーマ
  -plugin NAME              ほかに読み込むプラグイン (何度でも指定できます)
  -display DISPLAY          DISPLAY の代わりに使う X のディスプレイ
  -style NAME               ウィジェットのスタイル (-style=NAME とも書けます)
  -stylesheet FILE          スタイルシートのファイル (-stylesheet=FILE とも)
  -qwindowgeometry WxH+X+Y  ウィンドウの大きさと位置 (X11 では -geometry とも)
  -qwindowtitle TITLE       ウィンドウのタイトル (X11 では -title とも)
  -qwindowicon ICON         ウィンドウのアイコン (X11 では -icon とも)
  -name NAME                X11 でのウィンドウのインスタンス名 (WM_CLASS)
  -reverse                  ウィンドウを右から左へ並べます
  -session ID               セッション ID の状態を復元します
  -widgetcount              終了時に残ったウィジェットの数を表示します
</source>
        <translation>Qt&apos;s options (each may also start with two dashes):
  -platform NAME[:OPTIONS]  Qt&apos;s platform: xcb, wayland, offscreen and others
  -platformpluginpath DIR   where to look for platform plugins
  -platformtheme NAME       the platform theme
  -plugin NAME              one more plugin to load (may be repeated)
  -display DISPLAY          the X display to use instead of DISPLAY
  -style NAME               the widget style (also -style=NAME)
  -stylesheet FILE          a style sheet file (also -stylesheet=FILE)
  -qwindowgeometry WxH+X+Y  the window&apos;s size and place (on X11 also -geometry)
  -qwindowtitle TITLE       the window&apos;s title (on X11 also -title)
  -qwindowicon ICON         the window&apos;s icon (on X11 also -icon)
  -name NAME                the window&apos;s instance name on X11 (WM_CLASS)
  -reverse                  lay the window out from right to left
  -session ID               restore the state of session ID
  -widgetcount              report the widgets left at the end
</translation>
    </message>
    <message>
        <source>ライセンス MIT: Expat ライセンス (/usr/share/doc/quelbrin/copyright を参照)。
これはフリーソフトウェアです。自由に変更し、再配布できます。
法律で認められる範囲で、一切の保証はありません。
</source>
        <translation>License MIT: the Expat licence, see /usr/share/doc/quelbrin/copyright.
This is free software: you are free to change and redistribute it.
There is NO WARRANTY, to the extent permitted by law.
</translation>
    </message>
    <message>
        <source>ディスプレイがありません (DISPLAY も WAYLAND_DISPLAY も設定されていません)</source>
        <translation>no display: neither DISPLAY nor WAYLAND_DISPLAY is set</translation>
    </message>
    <message>
        <source>Qt のプラットフォーム &quot;%1&quot; を開始できません</source>
        <translation>cannot start Qt&apos;s platform &quot;%1&quot;</translation>
    </message>
    <message>
        <source>ディスプレイ &quot;%1&quot; を開けません</source>
        <translation>cannot open the display &quot;%1&quot;</translation>
    </message>
    <message>
        <source>使い方: quelbrin [オプション]... [--] [FILE]
パーセントエンコードされたテキストを行ごとにデコードし、日本語の文字コードを
判定して Shift_JIS で表示するウィンドウを開きます。FILE を指定すると、その
ファイルを入力欄に開きます。

  -h, --help           この説明を表示して終了します
      --help-all       Qt のオプションも含めて説明を表示して終了します
  -V, --version        バージョンを表示して終了します
      --settings-path  設定ファイルのパスを表示して終了します
  --                   オプションの終わり: この後の引数は FILE です

-platform NAME、-style NAME、-display DISPLAY など Qt のオプションも使えます
(一覧は --help-all で表示します)。
終了ステータス: 0 正常終了、1 ディスプレイを開けない、64 使い方の誤り。
</source>
        <translation>Usage: quelbrin [OPTION]... [--] [FILE]
Opens a window that percent-decodes text line by line, detects its Japanese
encoding and shows it in Shift_JIS. FILE, when given, is opened in the input.

  -h, --help           show this help and exit
      --help-all       show this help and Qt&apos;s options, and exit
  -V, --version        show the version and exit
      --settings-path  print the path of the settings file and exit
  --                   end of options: what follows is the FILE

Qt&apos;s options, such as -platform NAME, -style NAME and -display DISPLAY, are
taken too (--help-all lists them).
Exit status: 0 done, 1 no display could be opened, 64 usage error.
</translation>
    </message>
</context>
</TS>
