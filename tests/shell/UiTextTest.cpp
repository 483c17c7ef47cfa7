// UI text selection: the translation table, the lookup, the Simplified
// Chinese ring of buffers and the language of a user locale.

#include "shell/UiText.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>
#include <iterator>
#include <thread>
#include <vector>

namespace {

using namespace qira::shell;

std::u16string_view view(const char16_t* text) {
    return text;
}

std::string narrow(std::u16string_view text) {
    std::string out;
    for (const char16_t c : text) out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
    return out;
}

TEST(UiText, EveryRowIsCompleteAndKnowsItsKeysLength) {
    for (std::size_t row = 0; row < kTranslationRowCount; ++row) {
        const TranslationRow& r = kTranslationTable[row];
        ASSERT_NE(r.english, nullptr) << row;
        EXPECT_EQ(r.length, std::char_traits<char16_t>::length(r.english)) << row;
        for (const char16_t* text : {r.japanese, r.french, r.spanish}) {
            ASSERT_NE(text, nullptr) << row;
            EXPECT_FALSE(view(text).empty()) << row;
        }
    }
}

// Every English text of a menu, dialog or message that has a row, as the
// code that shows it writes it; each must find its row in all three
// languages.
constexpr const char16_t* kTranslatedTexts[] = {
    u"Ready. Place your BIOS files in bios\\, then choose File / Load ROM.",
    u"Game restarted.",
    u"Full-speed audio: muted.",
    u"Full-speed audio: accelerated playback.",
    u"&File",
    u"&Load ROM...\tCtrl+O",
    u"&Restart game",
    u"E&xit",
    u"&View",
    u"Integer &Scale",
    u"&Fullscreen\tAlt+Enter",
    u"Display as 4:3 (default)",
    u"Video &Filter",
    u"Nearest (default)",
    u"Bilinear smoothing",
    u"CRT Full",
    u"CRT Full brightness",
    u"Motion smoothing (reduce LCD judder)",
    u"Mute during full speed",
    u"Hide hotkey operation messages (errors remain visible)",
    u"&Recording format",
    u"MP4 (smaller files)",
    u"AVI (fast finish, larger files)",
    u"&Input",
    u"P1 Keyboard / Controller...",
    u"P2 Keyboard / Controller...",
    u"Hotkey Settings...",
    u"&Cheats",
    u"Memory Search / Cheat Manager...",
    u"Lock all cheats",
    u"&Language",
    u"&Help",
    u"&Performance diagnostic: start / stop and save",
    u"&About Zorv",
    u"ROM running | native 320x240 video | live P1/P2 input",
    u"Load Super A'Can ROM",
    u"Full speed disabled.",
    u"Full speed enabled.",
    u"The interface language is now English.",
    u"Search:",
    u"Exact",
    u"Fuzzy",
    u"Width:",
    u"Format:",
    u"Normal decimal",
    u"BCD displayed digits",
    u"Value:",
    u"New Search",
    u"Refine",
    u"Name:",
    u"Add + Lock",
    u"Saved Cheats",
    u"Lock / Unlock",
    u"Update Value / Name",
    u"Remove",
    u"Close",
    u"Candidate addresses: ",
    u"About Zorv",
    u"Current controller:",
    u"Save",
    u"Cancel",
    u"Click an item, then press a keyboard key or controller button",
    u"Click an item, then press a keyboard or controller button; both may coexist. Delete clears both.",
    u"Defaults",
    u"Save state",
    u"Load state",
    u"Take screenshot",
    u"Start recording",
    u"Stop recording",
    u"Show / hide FPS",
    u"Toggle full speed",
    u"Cycle save-state slot",
    u"Unassigned",
    u"Each action must use a different hotkey.",
    u"Duplicate hotkey",
};

TEST(UiText, EveryTranslatedTextOfTheInterfaceIsFound) {
    for (const char16_t* english : kTranslatedTexts) {
        for (const std::int32_t language : {kLanguageJapanese, kLanguageFrench, kLanguageSpanish}) {
            const char16_t* text = selectUiText(language, u"", english);
            EXPECT_NE(text, english) << narrow(english) << " in language " << language;
        }
    }
}

TEST(UiText, ChineseAndEnglishReturnTheirArguments) {
    const char16_t* tc = u"遊戲已重新啟動。";
    const char16_t* en = u"Game restarted.";
    EXPECT_EQ(selectUiText(kLanguageTraditionalChinese, tc, en), tc);
    EXPECT_EQ(selectUiText(kLanguageEnglish, tc, en), en);
    EXPECT_EQ(selectUiText(6, tc, en), en);
    EXPECT_EQ(selectUiText(-1, tc, en), en);
}

TEST(UiText, LookupIsExact) {
    EXPECT_EQ(view(selectUiText(kLanguageJapanese, u"遊戲已重新啟動。", u"Game restarted.")), u"ゲームを再起動しました。");
    const char16_t* noStop = u"Game restarted";
    EXPECT_EQ(selectUiText(kLanguageJapanese, u"", noStop), noStop);
    const char16_t* lower = u"game restarted.";
    EXPECT_EQ(selectUiText(kLanguageSpanish, u"", lower), lower);
    const char16_t* empty = u"";
    EXPECT_EQ(selectUiText(kLanguageFrench, u"x", empty), empty);
    const char16_t* noRow = u"Cycle save-state slot (0-9)";
    EXPECT_EQ(selectUiText(kLanguageFrench, u"", noRow), noRow);
}

// The whole table, row by row, written out here rather than read from the
// code: the English keys in table order, and for each its Japanese, French
// and Spanish texts. Rows 0, 4, 23, 31, 38, 62 and 84 are the given
// translations; the others are faithful translations of their keys in the
// same manner, checked here so that an edit of one entry shows.
struct ExpectedRow {
    std::size_t row;
    const char16_t* english;
    const char16_t* japanese;
    const char16_t* french;
    const char16_t* spanish;
};

constexpr ExpectedRow kExpectedRows[] = {
        {0, u"&Load ROM...\tCtrl+O",
         u"ROMを読み込む(&O)...\tCtrl+O",
         u"&Charger une ROM...\tCtrl+O",
         u"&Cargar ROM...\tCtrl+O"},
        {1, u"&Restart game",
         u"ゲームを再起動(&R)",
         u"&Redémarrer le jeu",
         u"&Reiniciar juego"},
        {2, u"E&xit",
         u"終了(&X)",
         u"&Quitter",
         u"&Salir"},
        {3, u"Integer &Scale",
         u"整数倍拡大(&S)",
         u"É&chelle entière",
         u"&Escala entera"},
        {4, u"&Fullscreen\tAlt+Enter",
         u"全画面(&F)\tAlt+Enter",
         u"&Plein écran\tAlt+Entrée",
         u"&Pantalla completa\tAlt+Entrar"},
        {5, u"Display as 4:3 (default)",
         u"4:3 で表示（既定）",
         u"Afficher en 4:3 (par défaut)",
         u"Mostrar en 4:3 (predeterminado)"},
        {6, u"Nearest (default)",
         u"ニアレストネイバー（既定）",
         u"Plus proche voisin (par défaut)",
         u"Vecino más cercano (predeterminado)"},
        {7, u"Bilinear smoothing",
         u"バイリニア補間",
         u"Lissage bilinéaire",
         u"Suavizado bilineal"},
        {8, u"CRT Full",
         u"CRT フル",
         u"CRT complet",
         u"CRT completo"},
        {9, u"CRT Full brightness",
         u"CRT フルの明るさ",
         u"Luminosité du CRT complet",
         u"Brillo de CRT completo"},
        {10, u"Video &Filter",
         u"映像フィルター(&V)",
         u"&Filtre vidéo",
         u"&Filtro de vídeo"},
        {11, u"Motion smoothing (reduce LCD judder)",
         u"動きの平滑化（液晶のカクつきを軽減）",
         u"Lissage des mouvements (réduit les saccades sur LCD)",
         u"Suavizado de movimiento (reduce los tirones en LCD)"},
        {12, u"&Full-speed options",
         u"全速オプション(&F)",
         u"&Options de vitesse maximale",
         u"&Opciones de velocidad máxima"},
        {13, u"Mute during full speed",
         u"全速時はミュート",
         u"Couper le son en vitesse maximale",
         u"Silenciar a velocidad máxima"},
        {14, u"Hide hotkey operation messages (errors remain visible)",
         u"ホットキー操作のメッセージを隠す（エラーは表示）",
         u"Masquer les messages des raccourcis (les erreurs restent visibles)",
         u"Ocultar los mensajes de los atajos (los errores siguen visibles)"},
        {15, u"MP4 (smaller files)",
         u"MP4（ファイルが小さい）",
         u"MP4 (fichiers plus petits)",
         u"MP4 (archivos más pequeños)"},
        {16, u"AVI (fast finish, larger files)",
         u"AVI（すばやく完了、ファイルが大きい）",
         u"AVI (finalisation rapide, fichiers plus gros)",
         u"AVI (finalización rápida, archivos más grandes)"},
        {17, u"&Recording format",
         u"録画形式(&R)",
         u"Format d'en&registrement",
         u"Formato de &grabación"},
        {18, u"P1 Keyboard / Controller...",
         u"P1 キーボード／コントローラー...",
         u"P1 Clavier / manette...",
         u"P1 Teclado / mando..."},
        {19, u"P2 Keyboard / Controller...",
         u"P2 キーボード／コントローラー...",
         u"P2 Clavier / manette...",
         u"P2 Teclado / mando..."},
        {20, u"Hotkey Settings...",
         u"ホットキー設定...",
         u"Paramètres des raccourcis...",
         u"Configuración de atajos..."},
        {21, u"Memory Search / Cheat Manager...",
         u"メモリ検索／チート管理...",
         u"Recherche en mémoire / gestionnaire de triches...",
         u"Búsqueda en memoria / gestor de trucos..."},
        {22, u"&Performance diagnostic: start / stop and save",
         u"パフォーマンス診断：開始／停止して保存(&P)",
         u"&Diagnostic de performances : démarrer / arrêter et enregistrer",
         u"&Diagnóstico de rendimiento: iniciar / detener y guardar"},
        {23, u"&About Zorv",
         u"Zorv について(&A)",
         u"À &propos de Zorv",
         u"&Acerca de Zorv"},
        {24, u"&File",
         u"ファイル(&F)",
         u"&Fichier",
         u"&Archivo"},
        {25, u"&View",
         u"表示(&V)",
         u"&Affichage",
         u"&Ver"},
        {26, u"&Input",
         u"入力(&I)",
         u"&Entrées",
         u"&Entrada"},
        {27, u"&Cheats",
         u"チート(&C)",
         u"&Triches",
         u"&Trucos"},
        {28, u"&Language",
         u"言語(&L)",
         u"&Langue",
         u"&Idioma"},
        {29, u"&Help",
         u"ヘルプ(&H)",
         u"Ai&de",
         u"Ay&uda"},
        {30, u"Load Super A'Can ROM",
         u"Super A'Can の ROM を読み込む",
         u"Charger une ROM Super A'Can",
         u"Cargar ROM de Super A'Can"},
        {31, u"The interface language is now English.",
         u"インターフェイス言語を日本語に変更しました。",
         u"La langue de l'interface est maintenant le français.",
         u"El idioma de la interfaz ahora es español."},
        {32, u"Full speed enabled.",
         u"全速モードを有効にしました。",
         u"Vitesse maximale activée.",
         u"Velocidad máxima activada."},
        {33, u"Full speed disabled.",
         u"全速モードを無効にしました。",
         u"Vitesse maximale désactivée.",
         u"Velocidad máxima desactivada."},
        {34, u"Full-speed audio: muted.",
         u"全速時の音声：ミュート。",
         u"Son en vitesse maximale : coupé.",
         u"Audio a velocidad máxima: silenciado."},
        {35, u"Full-speed audio: accelerated playback.",
         u"全速時の音声：加速再生。",
         u"Son en vitesse maximale : lecture accélérée.",
         u"Audio a velocidad máxima: reproducción acelerada."},
        {36, u"FPS display enabled.",
         u"FPS 表示を有効にしました。",
         u"Affichage des FPS activé.",
         u"Indicador de FPS activado."},
        {37, u"FPS display disabled.",
         u"FPS 表示を無効にしました。",
         u"Affichage des FPS désactivé.",
         u"Indicador de FPS desactivado."},
        {38, u"Ready. Place your BIOS files in bios\\, then choose File / Load ROM.",
         u"準備完了。BIOSを bios\\ に置き、ファイル／ROMを読み込むを選択してください。",
         u"Prêt. Placez vos BIOS dans bios\\, puis choisissez Fichier / Charger une ROM.",
         u"Listo. Coloque sus BIOS en bios\\ y elija Archivo / Cargar ROM."},
        {39, u"ROM running | native 320x240 video | live P1/P2 input",
         u"ROM 実行中 | ネイティブ 320x240 映像 | P1/P2 入力受付中",
         u"ROM en cours | vidéo native 320x240 | entrées P1/P2 actives",
         u"ROM en ejecución | vídeo nativo 320x240 | entrada P1/P2 activa"},
        {40, u"About Zorv",
         u"Zorv について",
         u"À propos de Zorv",
         u"Acerca de Zorv"},
        {41, u"Save",
         u"保存",
         u"Enregistrer",
         u"Guardar"},
        {42, u"Cancel",
         u"キャンセル",
         u"Annuler",
         u"Cancelar"},
        {43, u"Close",
         u"閉じる",
         u"Fermer",
         u"Cerrar"},
        {44, u"Defaults",
         u"既定値に戻す",
         u"Par défaut",
         u"Predeterminados"},
        {45, u"Keyboard",
         u"キーボード",
         u"Clavier",
         u"Teclado"},
        {46, u"Input device:",
         u"入力デバイス：",
         u"Périphérique d'entrée :",
         u"Dispositivo de entrada:"},
        {47, u"Keyboard bindings",
         u"キーボードの割り当て",
         u"Affectations du clavier",
         u"Asignaciones del teclado"},
        {48, u"Controller bindings",
         u"コントローラーの割り当て",
         u"Affectations de la manette",
         u"Asignaciones del mando"},
        {49, u"Current controller:",
         u"現在のコントローラー：",
         u"Manette actuelle :",
         u"Mando actual:"},
        {50, u"Click an item, then press a keyboard key or controller button",
         u"項目をクリックし、キーボードのキーかコントローラーのボタンを押してください",
         u"Cliquez sur un élément, puis appuyez sur une touche du clavier ou un bouton de la manette",
         u"Haga clic en un elemento y pulse una tecla del teclado o un botón del mando"},
        {51, u"Click an item, then press a keyboard or controller button; both may coexist. Delete clears both.",
         u"項目をクリックし、キーボードかコントローラーのボタンを押してください。両方を同時に割り当てられます。Delete で両方を解除します。",
         u"Cliquez sur un élément, puis appuyez sur une touche du clavier ou un bouton de la manette ; les deux peuvent coexister. Suppr efface les deux.",
         u"Haga clic en un elemento y pulse una tecla o un botón del mando; ambos pueden coexistir. Supr borra ambos."},
        {52, u"Hotkey Settings...",
         u"ホットキー設定...",
         u"Paramètres des raccourcis...",
         u"Configuración de atajos..."},
        {53, u"Save state",
         u"ステートを保存",
         u"Sauvegarder l'état",
         u"Guardar estado"},
        {54, u"Load state",
         u"ステートを読み込む",
         u"Charger l'état",
         u"Cargar estado"},
        {55, u"Cycle save-state slot",
         u"ステートスロットを切り替え",
         u"Changer d'emplacement de sauvegarde",
         u"Cambiar ranura de guardado"},
        {56, u"Take screenshot",
         u"スクリーンショットを撮る",
         u"Prendre une capture d'écran",
         u"Capturar pantalla"},
        {57, u"Start recording",
         u"録画を開始",
         u"Démarrer l'enregistrement",
         u"Iniciar grabación"},
        {58, u"Stop recording",
         u"録画を停止",
         u"Arrêter l'enregistrement",
         u"Detener grabación"},
        {59, u"Show / hide FPS",
         u"FPS の表示／非表示",
         u"Afficher / masquer les FPS",
         u"Mostrar / ocultar FPS"},
        {60, u"Toggle full speed",
         u"全速モードの切り替え",
         u"Activer / désactiver la vitesse maximale",
         u"Activar / desactivar velocidad máxima"},
        {61, u"Lock all cheats",
         u"すべてのチートを固定",
         u"Verrouiller toutes les triches",
         u"Bloquear todos los trucos"},
        {62, u"Unassigned",
         u"未割り当て",
         u"Non attribué",
         u"Sin asignar"},
        {63, u"Duplicate hotkey",
         u"ホットキーの重複",
         u"Raccourci en double",
         u"Atajo duplicado"},
        {64, u"Each action must use a different hotkey.",
         u"操作ごとに異なるホットキーを割り当ててください。",
         u"Chaque action doit utiliser un raccourci différent.",
         u"Cada acción debe usar un atajo distinto."},
        {65, u"Changes apply immediately and are saved to Zorv.ini. The layout follows the physical X/A, Y/B, R/L button arrangement.",
         u"変更はすぐに適用され、Zorv.ini に保存されます。配置は実機の X/A、Y/B、R/L ボタンの並びに従います。",
         u"Les modifications s'appliquent immédiatement et sont enregistrées dans Zorv.ini. La disposition suit l'agencement physique des boutons X/A, Y/B, R/L.",
         u"Los cambios se aplican de inmediato y se guardan en Zorv.ini. La disposición sigue la distribución física de los botones X/A, Y/B, R/L."},
        {66, u"Memory Search / Cheat Manager...",
         u"メモリ検索／チート管理...",
         u"Recherche en mémoire / gestionnaire de triches...",
         u"Búsqueda en memoria / gestor de trucos..."},
        {67, u"Exact",
         u"完全一致",
         u"Exacte",
         u"Exacta"},
        {68, u"Fuzzy",
         u"あいまい",
         u"Approximative",
         u"Aproximada"},
        {69, u"New Search",
         u"新規検索",
         u"Nouvelle recherche",
         u"Nueva búsqueda"},
        {70, u"Refine",
         u"絞り込み",
         u"Affiner",
         u"Refinar"},
        {71, u"Add + Lock",
         u"追加＋固定",
         u"Ajouter + verrouiller",
         u"Añadir + bloquear"},
        {72, u"Lock / Unlock",
         u"固定／解除",
         u"Verrouiller / déverrouiller",
         u"Bloquear / desbloquear"},
        {73, u"Remove",
         u"削除",
         u"Supprimer",
         u"Eliminar"},
        {74, u"Update Value / Name",
         u"値／名前を更新",
         u"Modifier valeur / nom",
         u"Actualizar valor / nombre"},
        {75, u"Search:",
         u"検索：",
         u"Recherche :",
         u"Búsqueda:"},
        {76, u"Value:",
         u"値：",
         u"Valeur :",
         u"Valor:"},
        {77, u"Width:",
         u"サイズ：",
         u"Taille :",
         u"Tamaño:"},
        {78, u"Format:",
         u"形式：",
         u"Format :",
         u"Formato:"},
        {79, u"Name:",
         u"名前：",
         u"Nom :",
         u"Nombre:"},
        {80, u"Saved Cheats",
         u"保存済みチート",
         u"Triches enregistrées",
         u"Trucos guardados"},
        {81, u"Candidate addresses: ",
         u"候補アドレス：",
         u"Adresses candidates : ",
         u"Direcciones candidatas: "},
        {82, u"Normal decimal",
         u"通常の 10 進数",
         u"Décimal normal",
         u"Decimal normal"},
        {83, u"BCD displayed digits",
         u"BCD（画面表示の数字）",
         u"Chiffres affichés en BCD",
         u"Dígitos mostrados en BCD"},
        {84, u"Game restarted.",
         u"ゲームを再起動しました。",
         u"Jeu redémarré.",
         u"Juego reiniciado."},
};

TEST(UiText, EveryRowInEveryLanguage) {
    ASSERT_EQ(std::size(kExpectedRows), 85u);
    ASSERT_EQ(kTranslationRowCount, 85u);
    for (std::size_t i = 0; i < std::size(kExpectedRows); ++i) {
        const ExpectedRow& e = kExpectedRows[i];
        ASSERT_EQ(e.row, i);
        const TranslationRow& r = kTranslationTable[i];
        const std::u16string_view english(e.english);
        EXPECT_EQ(view(r.english), english) << i;
        EXPECT_EQ(r.length, english.size()) << i;
        EXPECT_EQ(view(r.japanese), view(e.japanese)) << i;
        EXPECT_EQ(view(r.french), view(e.french)) << i;
        EXPECT_EQ(view(r.spanish), view(e.spanish)) << i;
    }
}

// Looking a key up gives the texts of its first row (rows 52 and 66 repeat
// the keys of rows 20 and 21).
TEST(UiText, EveryKeyFindsTheTextsOfItsFirstRow) {
    std::size_t repeated = 0;
    for (const ExpectedRow& e : kExpectedRows) {
        const ExpectedRow* first = &e;
        for (const ExpectedRow& earlier : kExpectedRows) {
            if (&earlier == &e) break;
            if (view(earlier.english) == view(e.english)) {
                first = &earlier;
                ++repeated;
                break;
            }
        }
        EXPECT_EQ(view(selectUiText(kLanguageJapanese, u"", e.english)), view(first->japanese)) << e.row;
        EXPECT_EQ(view(selectUiText(kLanguageFrench, u"", e.english)), view(first->french)) << e.row;
        EXPECT_EQ(view(selectUiText(kLanguageSpanish, u"", e.english)), view(first->spanish)) << e.row;
    }
    EXPECT_EQ(repeated, 2u);
}

TEST(UiText, RepeatedKeysCarryTheSameTexts) {
    std::size_t repeated = 0;
    for (std::size_t a = 0; a < kTranslationRowCount; ++a) {
        for (std::size_t b = a + 1; b < kTranslationRowCount; ++b) {
            const TranslationRow& x = kTranslationTable[a];
            const TranslationRow& y = kTranslationTable[b];
            if (view(x.english) != view(y.english)) continue;
            ++repeated;
            EXPECT_EQ(view(x.japanese), view(y.japanese)) << a << " " << b;
            EXPECT_EQ(view(x.french), view(y.french)) << a << " " << b;
            EXPECT_EQ(view(x.spanish), view(y.spanish)) << a << " " << b;
        }
    }
    EXPECT_EQ(repeated, 2u);
}

// The mnemonic letter of a menu text ('&' and the character after it), or 0.
char16_t mnemonic(std::u16string_view text) {
    const std::size_t at = text.find(u'&');
    if (at == std::u16string_view::npos || at + 1 >= text.size()) return 0;
    const char16_t c = text[at + 1];
    return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c;
}

// After the tab: the accelerator, with its key names in the language.
std::u16string_view accelerator(std::u16string_view text) {
    const std::size_t at = text.find(u'\t');
    return at == std::u16string_view::npos ? std::u16string_view() : text.substr(at + 1);
}

TEST(UiText, MenuTextsKeepOneMnemonicAndTheirAccelerators) {
    for (std::size_t row = 0; row < kTranslationRowCount; ++row) {
        const TranslationRow& r = kTranslationTable[row];
        const std::u16string_view english(r.english);
        const bool hasMnemonic = english.find(u'&') != std::u16string_view::npos;
        for (const std::u16string_view text : {view(r.japanese), view(r.french), view(r.spanish)}) {
            EXPECT_EQ(text.find(u'&') != std::u16string_view::npos, hasMnemonic) << row;
            EXPECT_EQ(text.find(u'&'), text.rfind(u'&')) << row;
            EXPECT_EQ(text.find(u'\t') != std::u16string_view::npos, !accelerator(english).empty()) << row;
            EXPECT_EQ(english.find(u"...") != english.npos, text.find(u"...") != text.npos) << row;
        }
        if (hasMnemonic) {
            // Japanese puts the letter in brackets at the end of the name.
            const std::u16string_view ja(r.japanese);
            const std::size_t at = ja.find(u"(&");
            ASSERT_NE(at, std::u16string_view::npos) << row;
            EXPECT_EQ(ja[at + 3], u')') << row;
            EXPECT_GE(ja[at + 2], u'A') << row;
            EXPECT_LE(ja[at + 2], u'Z') << row;
        }
        if (!accelerator(english).empty()) {
            EXPECT_EQ(accelerator(r.japanese), accelerator(english)) << row;
        }
    }
    EXPECT_EQ(accelerator(selectUiText(kLanguageFrench, u"", u"&Load ROM...\tCtrl+O")), u"Ctrl+O");
    EXPECT_EQ(accelerator(selectUiText(kLanguageSpanish, u"", u"&Load ROM...\tCtrl+O")), u"Ctrl+O");
    EXPECT_EQ(accelerator(selectUiText(kLanguageFrench, u"", u"&Fullscreen\tAlt+Enter")), u"Alt+Entrée");
    EXPECT_EQ(accelerator(selectUiText(kLanguageSpanish, u"", u"&Fullscreen\tAlt+Enter")), u"Alt+Entrar");
}

// Within one menu no two translated items share a mnemonic. (The English
// View menu itself gives F to both Fullscreen and Video Filter.)
TEST(UiText, MnemonicsAreUniqueWithinEachMenu) {
    const std::vector<std::vector<const char16_t*>> menus = {
        {u"&File", u"&View", u"&Input", u"&Cheats", u"&Language", u"&Help"},
        {u"&Load ROM...\tCtrl+O", u"&Restart game", u"E&xit"},
        {u"Integer &Scale", u"&Fullscreen\tAlt+Enter", u"Video &Filter", u"&Recording format"},
        {u"&Performance diagnostic: start / stop and save", u"&About Zorv"},
    };
    for (const std::int32_t language : {kLanguageJapanese, kLanguageFrench, kLanguageSpanish}) {
        for (const auto& menu : menus) {
            std::set<char16_t> letters;
            for (const char16_t* item : menu) {
                const char16_t letter = mnemonic(selectUiText(language, u"", item));
                EXPECT_NE(letter, 0) << narrow(item) << " in language " << language;
                EXPECT_TRUE(letters.insert(letter).second) << narrow(item) << " in language " << language;
            }
        }
    }
}

// A stand-in for the system conversion: 體 becomes 体 and 啟 becomes 启, and
// like the system call it fails when the result and its terminating zero do
// not fit.
int fakeConversions = 0;
bool fakeSimplify(const char16_t* source, char16_t* destination, int capacity) {
    ++fakeConversions;
    const std::size_t length = std::char_traits<char16_t>::length(source);
    if (length + 1 > static_cast<std::size_t>(capacity)) return false;
    for (std::size_t i = 0; i <= length; ++i) {
        const char16_t c = source[i];
        destination[i] = c == u'體' ? u'体' : c == u'啟' ? u'启' : c;
    }
    return true;
}

class SimplifiedChinese : public ::testing::Test {
protected:
    void SetUp() override {
        fakeConversions = 0;
        setSimplifiedChineseConverter(fakeSimplify);
    }
    void TearDown() override { setSimplifiedChineseConverter(nullptr); }
};

TEST_F(SimplifiedChinese, ConvertsTheTraditionalText) {
    const char16_t* tc = u"繁體中文：重新啟動";
    const char16_t* result = selectUiText(kLanguageSimplifiedChinese, tc, u"English");
    EXPECT_NE(result, tc);
    EXPECT_EQ(view(result), u"繁体中文：重新启動");
    EXPECT_EQ(view(tc), u"繁體中文：重新啟動");
}

TEST_F(SimplifiedChinese, SeventeenSelectionsReuseTheFirstBuffer) {
    std::vector<std::u16string> texts;
    std::vector<const char16_t*> results;
    for (int i = 0; i < 17; ++i) {
        texts.push_back(u"體" + std::u16string(static_cast<std::size_t>(i) + 1, u'啟'));
    }
    for (const std::u16string& text : texts) {
        results.push_back(selectUiText(kLanguageSimplifiedChinese, text.c_str(), u""));
    }
    EXPECT_EQ(std::set<const char16_t*>(results.begin(), results.begin() + 16).size(), 16u);
    EXPECT_EQ(results[16], results[0]);
    EXPECT_EQ(view(results[0]), u"体" + std::u16string(17, u'启'));
    EXPECT_EQ(view(results[1]), u"体" + std::u16string(2, u'启'));
}

TEST_F(SimplifiedChinese, TheLongestTextThatFitsIs2047CodeUnits) {
    const std::u16string fits(2047, u'體');
    const char16_t* converted = selectUiText(kLanguageSimplifiedChinese, fits.c_str(), u"");
    EXPECT_NE(converted, fits.c_str());
    EXPECT_EQ(view(converted), std::u16string(2047, u'体'));
    const std::u16string tooLong(2048, u'體');
    EXPECT_EQ(selectUiText(kLanguageSimplifiedChinese, tooLong.c_str(), u""), tooLong.c_str());
    EXPECT_EQ(fakeConversions, 2);
}

TEST_F(SimplifiedChinese, EachThreadHasItsOwnBuffers) {
    const char16_t* here = selectUiText(kLanguageSimplifiedChinese, u"體", u"");
    const char16_t* there = nullptr;
    std::thread([&] { there = selectUiText(kLanguageSimplifiedChinese, u"啟", u""); }).join();
    EXPECT_NE(here, there);
    EXPECT_EQ(view(here), u"体");
}

TEST(UiText, WithoutAConverterSimplifiedChineseFallsBackToTraditional) {
    const char16_t* tc = u"繁體中文";
    EXPECT_EQ(selectUiText(kLanguageSimplifiedChinese, tc, u"English"), tc);
}

TEST(UiText, LanguageOfTheUserLocale) {
    struct Case {
        const char16_t* locale;
        UiLanguage language;
    };
    const Case cases[] = {
        {u"zh-TW", kLanguageTraditionalChinese},
        {u"zh-HK", kLanguageTraditionalChinese},
        {u"zh-MO", kLanguageTraditionalChinese},
        {u"zh-Hant-TW", kLanguageTraditionalChinese},
        {u"zh-CN", kLanguageSimplifiedChinese},
        {u"zh-SG", kLanguageSimplifiedChinese},
        {u"zh-Hans-HK", kLanguageSimplifiedChinese},
        {u"zh", kLanguageSimplifiedChinese},
        {u"ja-JP", kLanguageJapanese},
        {u"fr-FR", kLanguageFrench},
        {u"fr-CA", kLanguageFrench},
        {u"fy-NL", kLanguageEnglish},
        {u"es-ES_tradnl", kLanguageSpanish},
        {u"es-MX", kLanguageSpanish},
        {u"de-DE", kLanguageEnglish},
        {u"en-US", kLanguageEnglish},
        {u"FR-fr", kLanguageEnglish},  // case-sensitive
        {u"ZH-TW", kLanguageEnglish},
        {u"z", kLanguageEnglish},
        {u"", kLanguageEnglish},
        {nullptr, kLanguageEnglish},  // the locale could not be read
    };
    for (const Case& c : cases) {
        EXPECT_EQ(defaultLanguageForLocale(c.locale), c.language) << (c.locale ? narrow(c.locale) : "(none)");
    }
}

}  // namespace
