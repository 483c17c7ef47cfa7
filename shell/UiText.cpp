#include "shell/UiText.h"

#include <atomic>
#include <string>
#include <string_view>

namespace qira::shell {

// Japanese, French and Spanish by English key. A key that appears twice is
// found at its first row; both rows carry the same texts.
const std::array<TranslationRow, kTranslationRowCount> kTranslationTable{{
    {u"&Load ROM...\tCtrl+O", 19,
     u"ROMを読み込む(&O)...\tCtrl+O",
     u"&Charger une ROM...\tCtrl+O",
     u"&Cargar ROM...\tCtrl+O"},  // 0
    {u"&Restart game", 13,
     u"ゲームを再起動(&R)",
     u"&Redémarrer le jeu",
     u"&Reiniciar juego"},  // 1
    {u"E&xit", 5,
     u"終了(&X)",
     u"&Quitter",
     u"&Salir"},  // 2
    {u"Integer &Scale", 14,
     u"整数倍拡大(&S)",
     u"É&chelle entière",
     u"&Escala entera"},  // 3
    {u"&Fullscreen\tAlt+Enter", 21,
     u"全画面(&F)\tAlt+Enter",
     u"&Plein écran\tAlt+Entrée",
     u"&Pantalla completa\tAlt+Entrar"},  // 4
    {u"Display as 4:3 (default)", 24,
     u"4:3 で表示（既定）",
     u"Afficher en 4:3 (par défaut)",
     u"Mostrar en 4:3 (predeterminado)"},  // 5
    {u"Nearest (default)", 17,
     u"ニアレストネイバー（既定）",
     u"Plus proche voisin (par défaut)",
     u"Vecino más cercano (predeterminado)"},  // 6
    {u"Bilinear smoothing", 18,
     u"バイリニア補間",
     u"Lissage bilinéaire",
     u"Suavizado bilineal"},  // 7
    {u"CRT Full", 8,
     u"CRT フル",
     u"CRT complet",
     u"CRT completo"},  // 8
    {u"CRT Full brightness", 19,
     u"CRT フルの明るさ",
     u"Luminosité du CRT complet",
     u"Brillo de CRT completo"},  // 9
    {u"Video &Filter", 13,
     u"映像フィルター(&V)",
     u"&Filtre vidéo",
     u"&Filtro de vídeo"},  // 10
    {u"Motion smoothing (reduce LCD judder)", 36,
     u"動きの平滑化（液晶のカクつきを軽減）",
     u"Lissage des mouvements (réduit les saccades sur LCD)",
     u"Suavizado de movimiento (reduce los tirones en LCD)"},  // 11
    {u"&Full-speed options", 19,
     u"全速オプション(&F)",
     u"&Options de vitesse maximale",
     u"&Opciones de velocidad máxima"},  // 12
    {u"Mute during full speed", 22,
     u"全速時はミュート",
     u"Couper le son en vitesse maximale",
     u"Silenciar a velocidad máxima"},  // 13
    {u"Hide hotkey operation messages (errors remain visible)", 54,
     u"ホットキー操作のメッセージを隠す（エラーは表示）",
     u"Masquer les messages des raccourcis (les erreurs restent visibles)",
     u"Ocultar los mensajes de los atajos (los errores siguen visibles)"},  // 14
    {u"MP4 (smaller files)", 19,
     u"MP4（ファイルが小さい）",
     u"MP4 (fichiers plus petits)",
     u"MP4 (archivos más pequeños)"},  // 15
    {u"AVI (fast finish, larger files)", 31,
     u"AVI（すばやく完了、ファイルが大きい）",
     u"AVI (finalisation rapide, fichiers plus gros)",
     u"AVI (finalización rápida, archivos más grandes)"},  // 16
    {u"&Recording format", 17,
     u"録画形式(&R)",
     u"Format d'en&registrement",
     u"Formato de &grabación"},  // 17
    {u"P1 Keyboard / Controller...", 27,
     u"P1 キーボード／コントローラー...",
     u"P1 Clavier / manette...",
     u"P1 Teclado / mando..."},  // 18
    {u"P2 Keyboard / Controller...", 27,
     u"P2 キーボード／コントローラー...",
     u"P2 Clavier / manette...",
     u"P2 Teclado / mando..."},  // 19
    {u"Hotkey Settings...", 18,
     u"ホットキー設定...",
     u"Paramètres des raccourcis...",
     u"Configuración de atajos..."},  // 20
    {u"Memory Search / Cheat Manager...", 32,
     u"メモリ検索／チート管理...",
     u"Recherche en mémoire / gestionnaire de triches...",
     u"Búsqueda en memoria / gestor de trucos..."},  // 21
    {u"&Performance diagnostic: start / stop and save", 46,
     u"パフォーマンス診断：開始／停止して保存(&P)",
     u"&Diagnostic de performances : démarrer / arrêter et enregistrer",
     u"&Diagnóstico de rendimiento: iniciar / detener y guardar"},  // 22
    {u"&About Zorv", 11,
     u"Zorv について(&A)",
     u"À &propos de Zorv",
     u"&Acerca de Zorv"},  // 23
    {u"&File", 5,
     u"ファイル(&F)",
     u"&Fichier",
     u"&Archivo"},  // 24
    {u"&View", 5,
     u"表示(&V)",
     u"&Affichage",
     u"&Ver"},  // 25
    {u"&Input", 6,
     u"入力(&I)",
     u"&Entrées",
     u"&Entrada"},  // 26
    {u"&Cheats", 7,
     u"チート(&C)",
     u"&Triches",
     u"&Trucos"},  // 27
    {u"&Language", 9,
     u"言語(&L)",
     u"&Langue",
     u"&Idioma"},  // 28
    {u"&Help", 5,
     u"ヘルプ(&H)",
     u"Ai&de",
     u"Ay&uda"},  // 29
    {u"Load Super A'Can ROM", 20,
     u"Super A'Can の ROM を読み込む",
     u"Charger une ROM Super A'Can",
     u"Cargar ROM de Super A'Can"},  // 30
    {u"The interface language is now English.", 38,
     u"インターフェイス言語を日本語に変更しました。",
     u"La langue de l'interface est maintenant le français.",
     u"El idioma de la interfaz ahora es español."},  // 31
    {u"Full speed enabled.", 19,
     u"全速モードを有効にしました。",
     u"Vitesse maximale activée.",
     u"Velocidad máxima activada."},  // 32
    {u"Full speed disabled.", 20,
     u"全速モードを無効にしました。",
     u"Vitesse maximale désactivée.",
     u"Velocidad máxima desactivada."},  // 33
    {u"Full-speed audio: muted.", 24,
     u"全速時の音声：ミュート。",
     u"Son en vitesse maximale : coupé.",
     u"Audio a velocidad máxima: silenciado."},  // 34
    {u"Full-speed audio: accelerated playback.", 39,
     u"全速時の音声：加速再生。",
     u"Son en vitesse maximale : lecture accélérée.",
     u"Audio a velocidad máxima: reproducción acelerada."},  // 35
    {u"FPS display enabled.", 20,
     u"FPS 表示を有効にしました。",
     u"Affichage des FPS activé.",
     u"Indicador de FPS activado."},  // 36
    {u"FPS display disabled.", 21,
     u"FPS 表示を無効にしました。",
     u"Affichage des FPS désactivé.",
     u"Indicador de FPS desactivado."},  // 37
    {u"Ready. Place your BIOS files in bios\\, then choose File / Load ROM.", 67,
     u"準備完了。BIOSを bios\\ に置き、ファイル／ROMを読み込むを選択してください。",
     u"Prêt. Placez vos BIOS dans bios\\, puis choisissez Fichier / Charger une ROM.",
     u"Listo. Coloque sus BIOS en bios\\ y elija Archivo / Cargar ROM."},  // 38
    {u"ROM running | native 320x240 video | live P1/P2 input", 53,
     u"ROM 実行中 | ネイティブ 320x240 映像 | P1/P2 入力受付中",
     u"ROM en cours | vidéo native 320x240 | entrées P1/P2 actives",
     u"ROM en ejecución | vídeo nativo 320x240 | entrada P1/P2 activa"},  // 39
    {u"About Zorv", 10,
     u"Zorv について",
     u"À propos de Zorv",
     u"Acerca de Zorv"},  // 40
    {u"Save", 4,
     u"保存",
     u"Enregistrer",
     u"Guardar"},  // 41
    {u"Cancel", 6,
     u"キャンセル",
     u"Annuler",
     u"Cancelar"},  // 42
    {u"Close", 5,
     u"閉じる",
     u"Fermer",
     u"Cerrar"},  // 43
    {u"Defaults", 8,
     u"既定値に戻す",
     u"Par défaut",
     u"Predeterminados"},  // 44
    {u"Keyboard", 8,
     u"キーボード",
     u"Clavier",
     u"Teclado"},  // 45
    {u"Input device:", 13,
     u"入力デバイス：",
     u"Périphérique d'entrée :",
     u"Dispositivo de entrada:"},  // 46
    {u"Keyboard bindings", 17,
     u"キーボードの割り当て",
     u"Affectations du clavier",
     u"Asignaciones del teclado"},  // 47
    {u"Controller bindings", 19,
     u"コントローラーの割り当て",
     u"Affectations de la manette",
     u"Asignaciones del mando"},  // 48
    {u"Current controller:", 19,
     u"現在のコントローラー：",
     u"Manette actuelle :",
     u"Mando actual:"},  // 49
    {u"Click an item, then press a keyboard key or controller button", 61,
     u"項目をクリックし、キーボードのキーかコントローラーのボタンを押してください",
     u"Cliquez sur un élément, puis appuyez sur une touche du clavier ou un bouton de la manette",
     u"Haga clic en un elemento y pulse una tecla del teclado o un botón del mando"},  // 50
    {u"Click an item, then press a keyboard or controller button; both may coexist. Delete clears both.", 96,
     u"項目をクリックし、キーボードかコントローラーのボタンを押してください。両方を同時に割り当てられます。Delete で両方を解除します。",
     u"Cliquez sur un élément, puis appuyez sur une touche du clavier ou un bouton de la manette ; les deux peuvent coexister. Suppr efface les deux.",
     u"Haga clic en un elemento y pulse una tecla o un botón del mando; ambos pueden coexistir. Supr borra ambos."},  // 51
    {u"Hotkey Settings...", 18,
     u"ホットキー設定...",
     u"Paramètres des raccourcis...",
     u"Configuración de atajos..."},  // 52
    {u"Save state", 10,
     u"ステートを保存",
     u"Sauvegarder l'état",
     u"Guardar estado"},  // 53
    {u"Load state", 10,
     u"ステートを読み込む",
     u"Charger l'état",
     u"Cargar estado"},  // 54
    {u"Cycle save-state slot", 21,
     u"ステートスロットを切り替え",
     u"Changer d'emplacement de sauvegarde",
     u"Cambiar ranura de guardado"},  // 55
    {u"Take screenshot", 15,
     u"スクリーンショットを撮る",
     u"Prendre une capture d'écran",
     u"Capturar pantalla"},  // 56
    {u"Start recording", 15,
     u"録画を開始",
     u"Démarrer l'enregistrement",
     u"Iniciar grabación"},  // 57
    {u"Stop recording", 14,
     u"録画を停止",
     u"Arrêter l'enregistrement",
     u"Detener grabación"},  // 58
    {u"Show / hide FPS", 15,
     u"FPS の表示／非表示",
     u"Afficher / masquer les FPS",
     u"Mostrar / ocultar FPS"},  // 59
    {u"Toggle full speed", 17,
     u"全速モードの切り替え",
     u"Activer / désactiver la vitesse maximale",
     u"Activar / desactivar velocidad máxima"},  // 60
    {u"Lock all cheats", 15,
     u"すべてのチートを固定",
     u"Verrouiller toutes les triches",
     u"Bloquear todos los trucos"},  // 61
    {u"Unassigned", 10,
     u"未割り当て",
     u"Non attribué",
     u"Sin asignar"},  // 62
    {u"Duplicate hotkey", 16,
     u"ホットキーの重複",
     u"Raccourci en double",
     u"Atajo duplicado"},  // 63
    {u"Each action must use a different hotkey.", 40,
     u"操作ごとに異なるホットキーを割り当ててください。",
     u"Chaque action doit utiliser un raccourci différent.",
     u"Cada acción debe usar un atajo distinto."},  // 64
    {u"Changes apply immediately and are saved to Zorv.ini. The layout follows the physical X/A, Y/B, R/L button arrangement.", 118,
     u"変更はすぐに適用され、Zorv.ini に保存されます。配置は実機の X/A、Y/B、R/L ボタンの並びに従います。",
     u"Les modifications s'appliquent immédiatement et sont enregistrées dans Zorv.ini. La disposition suit l'agencement physique des boutons X/A, Y/B, R/L.",
     u"Los cambios se aplican de inmediato y se guardan en Zorv.ini. La disposición sigue la distribución física de los botones X/A, Y/B, R/L."},  // 65
    {u"Memory Search / Cheat Manager...", 32,
     u"メモリ検索／チート管理...",
     u"Recherche en mémoire / gestionnaire de triches...",
     u"Búsqueda en memoria / gestor de trucos..."},  // 66
    {u"Exact", 5,
     u"完全一致",
     u"Exacte",
     u"Exacta"},  // 67
    {u"Fuzzy", 5,
     u"あいまい",
     u"Approximative",
     u"Aproximada"},  // 68
    {u"New Search", 10,
     u"新規検索",
     u"Nouvelle recherche",
     u"Nueva búsqueda"},  // 69
    {u"Refine", 6,
     u"絞り込み",
     u"Affiner",
     u"Refinar"},  // 70
    {u"Add + Lock", 10,
     u"追加＋固定",
     u"Ajouter + verrouiller",
     u"Añadir + bloquear"},  // 71
    {u"Lock / Unlock", 13,
     u"固定／解除",
     u"Verrouiller / déverrouiller",
     u"Bloquear / desbloquear"},  // 72
    {u"Remove", 6,
     u"削除",
     u"Supprimer",
     u"Eliminar"},  // 73
    {u"Update Value / Name", 19,
     u"値／名前を更新",
     u"Modifier valeur / nom",
     u"Actualizar valor / nombre"},  // 74
    {u"Search:", 7,
     u"検索：",
     u"Recherche :",
     u"Búsqueda:"},  // 75
    {u"Value:", 6,
     u"値：",
     u"Valeur :",
     u"Valor:"},  // 76
    {u"Width:", 6,
     u"サイズ：",
     u"Taille :",
     u"Tamaño:"},  // 77
    {u"Format:", 7,
     u"形式：",
     u"Format :",
     u"Formato:"},  // 78
    {u"Name:", 5,
     u"名前：",
     u"Nom :",
     u"Nombre:"},  // 79
    {u"Saved Cheats", 12,
     u"保存済みチート",
     u"Triches enregistrées",
     u"Trucos guardados"},  // 80
    {u"Candidate addresses: ", 21,
     u"候補アドレス：",
     u"Adresses candidates : ",
     u"Direcciones candidatas: "},  // 81
    {u"Normal decimal", 14,
     u"通常の 10 進数",
     u"Décimal normal",
     u"Decimal normal"},  // 82
    {u"BCD displayed digits", 20,
     u"BCD（画面表示の数字）",
     u"Chiffres affichés en BCD",
     u"Dígitos mostrados en BCD"},  // 83
    {u"Game restarted.", 15,
     u"ゲームを再起動しました。",
     u"Jeu redémarré.",
     u"Juego reiniciado."},  // 84
}};

namespace {

std::atomic<SimplifiedChineseConverter> simplifiedChineseConverter{nullptr};

struct ConversionRing {
    std::uint64_t calls;
    char16_t buffers[kConversionBufferCount][kConversionBufferLength];
};
thread_local ConversionRing conversionRing;

const char16_t* translate(std::int32_t language, const char16_t* english) {
    if (english == nullptr) {
        return english;
    }
    const std::size_t length = std::char_traits<char16_t>::length(english);
    for (const TranslationRow& row : kTranslationTable) {
        if (row.length != length || std::char_traits<char16_t>::compare(row.english, english, length) != 0) {
            continue;
        }
        const char16_t* text = language == kLanguageJapanese ? row.japanese
                               : language == kLanguageFrench ? row.french
                                                             : row.spanish;
        return text != nullptr ? text : english;
    }
    return english;
}

const char16_t* toSimplifiedChinese(const char16_t* traditionalChinese) {
    ConversionRing& ring = conversionRing;
    char16_t* buffer = ring.buffers[ring.calls++ % kConversionBufferCount];
    const SimplifiedChineseConverter convert = simplifiedChineseConverter.load(std::memory_order_acquire);
    if (convert == nullptr || traditionalChinese == nullptr ||
        !convert(traditionalChinese, buffer, kConversionBufferLength)) {
        return traditionalChinese;
    }
    return buffer;
}

}  // namespace

void setSimplifiedChineseConverter(SimplifiedChineseConverter converter) {
    simplifiedChineseConverter.store(converter, std::memory_order_release);
}

const char16_t* selectUiText(std::int32_t language, const char16_t* traditionalChinese, const char16_t* english) {
    switch (language) {
    case kLanguageTraditionalChinese:
        return traditionalChinese;
    case kLanguageSimplifiedChinese:
        return toSimplifiedChinese(traditionalChinese);
    case kLanguageJapanese:
    case kLanguageFrench:
    case kLanguageSpanish:
        return translate(language, english);
    default:
        return english;
    }
}

UiLanguage defaultLanguageForLocale(const char16_t* localeName) {
    if (localeName == nullptr) {
        return kLanguageEnglish;
    }
    const std::u16string_view name(localeName);
    for (const std::u16string_view traditional : {u"zh-Hant", u"zh-TW", u"zh-HK", u"zh-MO"}) {
        if (name.starts_with(traditional)) {
            return kLanguageTraditionalChinese;
        }
    }
    if (name.starts_with(u"zh")) return kLanguageSimplifiedChinese;
    if (name.starts_with(u"ja")) return kLanguageJapanese;
    if (name.starts_with(u"fr")) return kLanguageFrench;
    if (name.starts_with(u"es")) return kLanguageSpanish;
    return kLanguageEnglish;
}

}  // namespace qira::shell
