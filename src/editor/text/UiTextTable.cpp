/*
 * Holds the two translation tables as function-local statics built on first use. The first is the
 * editor's texts, addressed by dotted keys grouped by prefix (caption, button, tip, detect,
 * tuning, presets and so on). The second is the texts of JUCE's standalone wrapper, addressed by
 * their English wording. Every row is {key, English, Arabic} in UTF-8 and logical order.
 * UiText::get and WrapperTexts read them by linear search, and UiText::problems checks them.
 */
#include "editor/text/UiText.h"

// The reviewed translation table. One line per text: {key, English, Arabic}.
// Arabic: plain words a singer knows (مقام، درجة، قرار، تصحيح، سرعة، اهتزاز). Numbers and the units
// Hz, ms and % stay as the editor writes them in both languages.

namespace UiText
{
// Built once on the first call, since a local static is initialised a single time even with
// concurrent callers, and returned by reference, so a caller may keep the reference for the
// program's lifetime. Keys must be unique across this table and wrapperTable, and both text
// columns must be non-blank, or problems() reports the row. get() returns the first row whose key
// matches, so a duplicate silently shadows the later row. The language button is the one row with
// swapped columns. Its Arabic column is the Latin word English, which is exactly the text
// problems() exempts from its no-Arabic-letters check.
const std::vector<Entry>& editorTable()
{
    // Rows are found by exact key, so renaming a key means changing every caller that passes it.
    // Some rows are fragments joined by the caller, which is why they carry leading or trailing
    // spaces (detect.heardBefore, detect.onTonic, list.comma). Those spaces belong in both
    // columns, and a row of nothing but spaces would be reported as missing. Placeholders such as
    // {program} and {name} are spelt the same in both columns, so one substitution works in either
    // language. Latin tokens inside Arabic texts (MIDI, A/B, A4, Scala, JACK) pass the check
    // because each such text also holds Arabic letters.
    static const std::vector<Entry> table{
        // Captions of the control panel.
        {"caption.correction", "Correction", "التصحيح"},
        {"caption.vibrato", "Vibrato", "الاهتزاز"},
        {"caption.speed", "Retune Speed", "سرعة التصحيح"},
        {"caption.natural", "Natural", "الطبيعية"},
        {"caption.root", "Root", "الأساس"},
        {"caption.scale", "Scale", "المقام"},
        {"caption.mix", "Mix", "المزج"},
        // Buttons. The language button names the language it switches to.
        {"button.lowLatency", "Low Latency", "تأخير منخفض"},
        {"button.language", "عربي", "English"},
        {"button.graph", "Graph", "المنحنى"},
        {"button.compare", "Compare A/B", "مقارنة A/B"},
        {"tip.compare",
         "Compare: hear the voice uncorrected, delayed exactly as the corrected one, to switch between them "
         "without a jump in time or level",
         "المقارنة: اسمع الصوت بلا تصحيح، مؤخَّرًا تمامًا كالصوت المصحَّح، للتنقّل بينهما دون قفزة في "
         "الزمن أو الشدّة"},
        {"tip.mix", "Mix: the share of the corrected voice in the output (0 % is the voice as sung)",
         "المزج: نصيب الصوت المصحَّح من الخرج (0 % هو الصوت كما غُنّي)"},
        // Live maqam detection: the header button and the panel over the meter. The number of seconds
        // goes between heardBefore and heardAfter.
        {"button.detect", "Detect", "كشف المقام"},
        {"detect.listening", "Listening... sing or play a few phrases", "جارٍ الاستماع... غنِّ أو اعزف بضع جمل"},
        {"detect.heardBefore", "Best matches after ", "أقرب المقامات بعد "},
        {"detect.heardAfter", " s of steady pitch", " ث من النغمات الثابتة"},
        {"detect.listeningShort", "Listening... ", "جارٍ الاستماع... "},
        {"detect.progressOf", " of ", " من "},
        {"detect.progressAfter", " s of steady pitch needed", " ث لازمة من النغمات الثابتة"},
        {"detect.tonic", "tonic", "القرار"},
        {"detect.confidence", "confidence", "الثقة"},
        {"detect.halfFlat", "half-flat", "نصف بيمول"},
        {"detect.apply", "Apply", "تطبيق"},
        {"detect.withIntonation", "with the singer's tuning", "مع دوزان المغنّي"},
        {"detect.uncertain", "uncertain:", "غير مؤكد:"},
        {"tip.detectApply",
         "Set the maqam, its steps, the root and the tuning, then stop detecting (unless Follow is on)",
         "اضبط المقام ودرجاته والأساس والدوزان، ثم أوقف الكشف (ما لم يكن التتبّع مفعّلًا)"},
        // What the recent phrases are in ("now: Saba on D"), and the Follow switch beside it.
        {"detect.now", "now:", "الآن:"},
        {"detect.onTonic", " on ", " على "},
        {"detect.follow", "Follow", "تتبّع المقام"},
        {"tip.follow",
         "Follow: while detecting, switch the steps, root and tuning to the maqam of the recent phrases by "
         "itself, at a rest and only when confident (at most once in 10 s; Ctrl+Z undoes a switch)",
         "التتبّع: أثناء الكشف، بدّل الدرجات والأساس والدوزان إلى مقام الجمل الأخيرة تلقائيًا، عند سكتة "
         "وحين تكون الثقة عالية فقط (مرة كل 10 ث على الأكثر؛ ويمكن التراجع عن كل تبديل)"},
        // Row names of the step strip.
        {"strip.bypass", "Bypass", "بلا تصحيح"},
        {"strip.scale", "Scale", "الدرجات"},
        // The maqam box when the steps no longer match the maqam it names.
        {"maqam.modifiedMark", " *", " *"},
        {"maqam.modified", "steps changed by hand", "الدرجات معدّلة يدويًا"},
        {"maqam.sameSteps", "The same steps:", "الدرجات نفسها في:"},
        {"list.comma", ", ", "، "},
        // Units the framework writes without translating them (FrameworkLook draws them).
        {"unit.samples", "samples", "عينة"},
        {"unit.bytes", "bytes", "بايت"},
        {"unit.kb", "KB", "كيلوبايت"},
        {"unit.mb", "MB", "ميغابايت"},
        {"unit.gb", "GB", "غيغابايت"},
        // Tooltips.
        {"tip.amount",
         "Correction: how strongly the voice is pulled to the nearest step (0 % leaves it as sung)",
         "التصحيح: مقدار شدّ الصوت إلى أقرب درجة (0 % يتركه كما غُنّي)"},
        {"tip.vibrato", "Vibrato: adds an even vibrato to the corrected voice",
         "الاهتزاز: يضيف اهتزازًا منتظمًا إلى الصوت المصحَّح"},
        {"tip.speed",
         "Retune speed: how long a note takes to reach its step (short sounds robotic, long natural)",
         "سرعة التصحيح: الزمن الذي تحتاجه النغمة لتبلغ درجتها (القصير آليّ الوقع والطويل طبيعي)"},
        {"tip.natural",
         "Natural: each note's centre is put on its step while the voice's own vibrato, trills and "
         "inflections around it are kept (0 % corrects every instant, 100 % keeps all the movement)",
         "الطبيعية: يُوضَع مركز كل نغمة على درجتها ويبقى حولها اهتزاز الصوت وزخارفه وتلويناته كما غُنّيت "
         "(0 % يصحّح كل لحظة، و100 % يُبقي الحركة كلها)"},
        {"tip.root",
         "Root: the note the 24 quarter-tone steps are counted from (the maqam's tonic may lie on another "
         "step)",
         "الأساس: النغمة التي تُعدّ منها الدرجات الأربع والعشرون بأرباع الصوت (وقد يقع قرار المقام على درجة "
         "أخرى)"},
        {"tip.tuning", "Tuning of A4 in Hz: drag, or double-click and type a number",
         "ضبط نغمة A4 بالهرتز: اسحب، أو انقر مرتين واكتب رقمًا"},
        {"tip.maqam", "Maqam: switches on exactly its steps; choosing it again restores them",
         "المقام: يفعّل درجاته وحدها؛ واختياره مرة أخرى يعيدها"},
        {"tip.lowLatency", "Low-latency mode for live monitoring (a little less clean, much less delay)",
         "وضع التأخير المنخفض للاستماع الحي (أقل نقاءً قليلًا، وتأخير أقل بكثير)"},
        {"tip.language", "Show the interface in Arabic", "اعرض الواجهة بالإنجليزية"},
        {"tip.graph", "Show the pitch of the last six seconds instead of the cents meter",
         "اعرض طبقة الصوت في الثواني الست الأخيرة بدل مقياس السنت"},
        {"button.midiTargets", "MIDI Targets", "أهداف MIDI"},
        {"tip.midiTargets",
         "MIDI Targets: while notes are held on a MIDI keyboard, the voice goes to the nearest held note "
         "(its "
         "pitch bend included) instead of the scale's steps; with no note held, the scale corrects as usual",
         "أهداف MIDI: ما دامت نغمات مضغوطة على لوحة مفاتيح MIDI، يذهب الصوت إلى أقرب نغمة مضغوطة (مع ثني "
         "طبقتها) بدل درجات المقام؛ وبلا نغمة مضغوطة يصحّح المقام كالمعتاد"},
        {"tip.detect",
         "Detect the maqam: listens to the voice and proposes the closest maqamat, with their tonic",
         "كشف المقام: يستمع إلى الصوت ويقترح أقرب المقامات مع قرار كلٍّ منها"},
        {"tip.keyboard",
         "The semitone steps that are on, counted from the root; a short bar marks a quarter tone",
         "الدرجات المفعّلة من أنصاف الصوت، معدودةً من الأساس؛ والشرطة القصيرة تدلّ على ربع صوت"},
        {"tip.detectRow",
         "A proposed maqam: its rank, its tonic and how confident the detection is (the bar and the %)",
         "مقام مقترح: ترتيبه وقراره ومدى ثقة الكشف به (الشريط والنسبة المئوية)"},
        {"tip.withIntonation", "Apply also the singer's own tuning of each step, as heard, as step offsets",
         "طبّق أيضًا دوزان المغنّي لكل درجة كما سُمع، انحرافاتٍ للدرجات"},
        // The pitch graph's legend.
        {"graph.input", "Input", "قبل التصحيح"},
        {"graph.corrected", "Corrected", "بعد التصحيح"},
        {"tip.bypassRow",
         "Bypass row: notes that snap to a lit step pass uncorrected. Click a cell to switch it.",
         "صف «بلا تصحيح»: النغمات التي تقع على درجة مضاءة تمرّ بلا تصحيح. انقر الخانة لتبديلها."},
        {"tip.scaleRow", "Scale row: the steps the voice is corrected to. Click a cell to switch it.",
         "صف الدرجات: الدرجات التي يُصحَّح إليها الصوت. انقر الخانة لتبديلها."},
        // The tuning controls of the step strip (TuningTexts).
        {"tuning.button", "Tuning", "الدوزان"},
        {"tip.tuning.button", "Tuning: load or save a Scala scale, choose a tuning, reset the step offsets",
         "الدوزان: تحميل سلّم Scala أو حفظه، واختيار دوزان، وتصفير انحرافات الدرجات"},
        {"tuning.loadScl", "Load .scl file...", "تحميل ملف scl..."},
        {"tuning.saveScl", "Save as .scl file...", "حفظ كملف scl..."},
        {"tuning.library", "Library", "المكتبة"},
        {"tuning.presetGrid", "Quarter-tone grid (24 equal)", "شبكة أرباع الصوت (24 قسمًا متساويًا)"},
        {"tuning.presetCommas53", "Nearest of 53 commas (53 equal)", "أقرب الكومات الـ53 (53 قسمًا متساويًا)"},
        {"tuning.openFolder", "Open the tunings folder", "فتح مجلد الدوزانات"},
        {"tuning.resetOffsets", "Reset offsets", "تصفير الانحرافات"},
        {"tuning.editHint",
         "On a scale cell: Ctrl-drag, Alt-drag or the wheel sets its offset (Shift: 0.1 cent); double-click "
         "resets it",
         "على خانة السلّم: اسحب مع Ctrl أو Alt، أو أدر العجلة، لضبط الانحراف (Shift: عُشر سنت)، وانقر مرتين "
         "للتصفير"},
        {"tuning.loadFailedTitle", "The scale file was not loaded", "تعذّر تحميل ملف السلّم"},
        {"tuning.saveFailedTitle", "The scale file was not saved", "لم يُحفَظ ملف السلّم"},
        {"tuning.saveFailed", "Could not write", "تعذّرت الكتابة إلى"},
        {"tuning.chooseToLoad", "Load a Scala scale file", "تحميل ملف سلّم Scala"},
        {"tuning.chooseToSave", "Save the steps as a Scala scale file", "حفظ الدرجات كملف سلّم Scala"},
        // Notices over the meter (the name of a tuning follows tuningLoaded).
        {"notice.tuningLoaded", "Tuning loaded:", "حُمِّل الدوزان:"},
        {"notice.presetRecalled", "Preset:", "الإعداد:"},
        {"notice.notAState", "This file is not a saved Mirvane state: nothing was changed",
         "هذا الملف ليس إعدادات محفوظة من Mirvane: لم يتغيّر شيء"},
        // A program change (or the host) asked for a preset that changed nothing; {program} is its
        // number, {name} its file's name.
        {"notice.programNotAPreset",
         "Program {program}, \"{name}\", is not a Mirvane preset: nothing was changed",
         "البرنامج {program}، «{name}»، ليس إعدادًا محفوظًا من Mirvane: لم يتغيّر شيء"},
        {"notice.programGone",
         "Program {program}, \"{name}\", is no longer in the presets folder: nothing was changed",
         "البرنامج {program}، «{name}»، لم يعد في مجلد الإعدادات: لم يتغيّر شيء"},
        {"notice.noSuchProgram", "No preset has program number {program}: nothing was changed",
         "لا إعداد برقم البرنامج {program}: لم يتغيّر شيء"},
        // The header's Presets menu (PresetsButton). Factory preset names live beside the maqam names
        // (core/presets/FactoryPresets.cpp).
        {"presets.button", "Presets", "إعدادات جاهزة"},
        {"presets.title", "Presets", "الإعدادات الجاهزة"},
        {"presets.factory", "Factory presets", "إعدادات البرنامج"},
        {"presets.user", "My presets", "إعداداتي"},
        {"presets.save", "Save as a new preset...", "حفظ كإعداد جديد..."},
        {"presets.rename", "Rename this preset...", "إعادة تسمية هذا الإعداد..."},
        {"presets.delete", "Delete this preset", "حذف هذا الإعداد"},
        {"presets.openFolder", "Open the presets folder", "فتح مجلد الإعدادات"},
        {"presets.namePrompt", "Name of the preset:", "اسم الإعداد:"},
        {"presets.ok", "OK", "موافق"},
        {"presets.cancel", "Cancel", "إلغاء"},
        {"presets.replaceQuestion", "A preset of this name exists. Replace it with the current settings?",
         "يوجد إعداد بهذا الاسم. أأستبدل به الإعدادات الحالية؟"},
        {"presets.deleteQuestion", "Delete this preset? Its file is deleted too.",
         "أأحذف هذا الإعداد؟ سيُحذف ملفه أيضًا."},
        {"presets.notAPreset", "This file is not a Mirvane preset. Nothing was changed.",
         "هذا الملف ليس إعدادًا محفوظًا من Mirvane. لم يتغيّر شيء."},
        {"presets.gone", "This preset is no longer there. Nothing was changed.",
         "لم يعد هذا الإعداد موجودًا. لم يتغيّر شيء."},
        {"presets.badName", "Give the preset a name of letters or digits.",
         "أعطِ الإعداد اسمًا من حروف أو أرقام."},
        {"presets.exists", "Another preset already has this name.", "يحمل إعداد آخر هذا الاسم."},
        {"presets.writeFailed", "The preset could not be written to the presets folder.",
         "تعذّرت كتابة الإعداد في مجلد الإعدادات."},
        {"tip.presets",
         "Presets: recall a whole setting (maqam, steps, root, tuning, offsets and every control), also by "
         "MIDI program change; save the current one, rename or delete your own",
         "الإعدادات الجاهزة: استدعِ إعدادًا كاملًا (المقام والدرجات والأساس والدوزان والانحرافات وكل عنصر)، "
         "وكذلك بتغيير البرنامج عبر MIDI؛ احفظ الإعداد الحالي، أو أعد تسمية إعداداتك أو احذفها"},
        // The standalone app with no audio device.
        {"message.noDevice",
         "No audio device could be opened. Open Options > Audio/MIDI Settings and choose a device "
         "(with JACK or PipeWire, the JACK type; start the JACK server first).",
         "تعذّر فتح أي جهاز صوت. افتح الخيارات ثم إعدادات الصوت و MIDI واختر جهازًا "
         "(مع JACK أو PipeWire اختر نوع JACK، وشغّل خادم JACK أولًا)."},
    };
    // Returns the same object on every call. It is const after construction, so every reader sees
    // one fixed table.
    return table;
}

// Rows here are matched against the framework's English strings, both by the mapping
// WrapperTexts::install hands to JUCE and by WrapperTexts' own relabelling of windows. For that
// reason, key and English column must be the same text, which problems() checks. The Arabic column
// is stored in logical order and is shaped by ArabicText::forDisplay only when the mapping is
// built or a label is rewritten.
const std::vector<Entry>& wrapperTable()
{
    // Each key must match the framework's wording character for character, including case,
    // trailing colons, ellipses and parentheses, because both lookups compare whole strings. A key
    // that differs by one character is never translated and stays in English. The FLNM token is
    // kept verbatim in the Arabic column, as it appears in the key. The long device-reset text is
    // split across adjacent literals that the compiler joins, and its key and English column must
    // stay identical after joining.
    static const std::vector<Entry> table{
        {"Options", "Options", "الخيارات"},
        {"Audio/MIDI Settings...", "Audio/MIDI Settings...", "إعدادات الصوت و MIDI..."},
        {"Save current state...", "Save current state...", "حفظ الإعدادات الحالية..."},
        {"Load a saved state...", "Load a saved state...", "تحميل إعدادات محفوظة..."},
        {"Reset to default state", "Reset to default state", "العودة إلى الإعدادات الافتراضية"},
        {"Audio/MIDI Settings", "Audio/MIDI Settings", "إعدادات الصوت و MIDI"},
        {"Save current state", "Save current state", "حفظ الإعدادات الحالية"},
        {"Load a saved state", "Load a saved state", "تحميل إعدادات محفوظة"},
        {"Error whilst saving", "Error whilst saving", "خطأ أثناء الحفظ"},
        {"Couldn't write to the specified file!", "Couldn't write to the specified file!",
         "تعذّرت الكتابة في الملف المحدد!"},
        {"Error whilst loading", "Error whilst loading", "خطأ أثناء التحميل"},
        {"Couldn't read from the specified file!", "Couldn't read from the specified file!",
         "تعذّرت القراءة من الملف المحدد!"},
        {"Audio input is muted to avoid feedback loop", "Audio input is muted to avoid feedback loop",
         "مدخل الصوت مكتوم لتجنّب الصفير (التغذية الراجعة)"},
        {"Settings...", "Settings...", "الإعدادات..."},
        {"Feedback Loop:", "Feedback Loop:", "التغذية الراجعة:"},
        {"Mute audio input", "Mute audio input", "كتم مدخل الصوت"},
        {"Audio device type:", "Audio device type:", "نوع جهاز الصوت:"},
        {"Output:", "Output:", "المخرج:"},
        {"Input:", "Input:", "المدخل:"},
        {"Device:", "Device:", "الجهاز:"},
        {"Sample rate:", "Sample rate:", "معدل العينات:"},
        {"Audio buffer size:", "Audio buffer size:", "حجم ذاكرة الصوت المؤقتة:"},
        {"Test", "Test", "تجربة"},
        {"Active output channels:", "Active output channels:", "قنوات الخرج الفعالة:"},
        {"Active input channels:", "Active input channels:", "قنوات الدخل الفعالة:"},
        {"none", "none", "لا شيء"},
        {"Error when trying to open audio device!", "Error when trying to open audio device!",
         "حدث خطأ عند محاولة فتح جهاز الصوت!"},
        {"Active MIDI inputs:", "Active MIDI inputs:", "مداخل MIDI الفعالة:"},
        {"No MIDI inputs available", "No MIDI inputs available", "لا توجد مداخل MIDI"},
        {"Show advanced settings...", "Show advanced settings...", "إظهار الإعدادات المتقدمة..."},
        {"(no audio output channels found)", "(no audio output channels found)", "(لا توجد قنوات خرج صوتي)"},
        {"(no audio input channels found)", "(no audio input channels found)", "(لا توجد قنوات دخل صوتي)"},
        {"MIDI Output:", "MIDI Output:", "مخرج MIDI:"},
        {"Control Panel", "Control Panel", "لوحة التحكم"},
        {"Opens the device's own control panel", "Opens the device's own control panel",
         "يفتح لوحة التحكم الخاصة بالجهاز"},
        {"Reset Device", "Reset Device", "إعادة ضبط الجهاز"},
        {"Resets the audio interface - sometimes needed after changing a device's properties in its custom "
         "control panel",
         "Resets the audio interface - sometimes needed after changing a device's properties in its custom "
         "control panel",
         "يعيد ضبط واجهة الصوت، وقد يلزم ذلك بعد تغيير خصائص الجهاز في لوحة تحكمه"},
        {"Plays a test tone", "Plays a test tone", "يعزف نغمة للتجربة"},
        {"Bluetooth MIDI", "Bluetooth MIDI", "MIDI عبر بلوتوث"},
        {"Scan for bluetooth MIDI devices", "Scan for bluetooth MIDI devices",
         "البحث عن أجهزة MIDI عبر بلوتوث"},
        // Alerts and the file chooser.
        {"OK", "OK", "موافق"},
        {"Cancel", "Cancel", "إلغاء"},
        {"Yes", "Yes", "نعم"},
        {"No", "No", "لا"},
        {"Open", "Open", "فتح"},
        {"Save", "Save", "حفظ"},
        {"Choose", "Choose", "اختيار"},
        {"file:", "file:", "الملف:"},
        {"New Folder", "New Folder", "مجلد جديد"},
        {"Create Folder", "Create Folder", "إنشاء المجلد"},
        {"Please enter the name for the folder", "Please enter the name for the folder", "أدخل اسم المجلد"},
        {"Couldn't create the folder!", "Couldn't create the folder!", "تعذّر إنشاء المجلد!"},
        {"File already exists", "File already exists", "الملف موجود"},
        {"There's already a file called: FLNM", "There's already a file called: FLNM",
         "يوجد ملف بهذا الاسم: FLNM"},
        {"Are you sure you want to overwrite it?", "Are you sure you want to overwrite it?",
         "هل تريد استبداله؟"},
        {"Overwrite", "Overwrite", "استبدال"},
        {"Go up to parent directory", "Go up to parent directory", "الانتقال إلى المجلد الأعلى"},
        {"Home folder", "Home folder", "المجلد الشخصي"},
        {"Desktop", "Desktop", "سطح المكتب"},
        {"Documents", "Documents", "المستندات"},
        {"Music", "Music", "الموسيقى"},
        {"Pictures", "Pictures", "الصور"},
        {"Hard Drive", "Hard Drive", "القرص الصلب"},
        {"CD/DVD drive", "CD/DVD drive", "محرّك الأقراص المدمجة"},
        {"(no recently selected files)", "(no recently selected files)", "(لا ملفات مختارة مؤخرًا)"},
        {"Choose a new file", "Choose a new file", "اختر ملفًا آخر"},
        {"Choose a new directory", "Choose a new directory", "اختر مجلدًا آخر"},
        {"change...", "change...", "تغيير..."},
    };
    // Returned by reference like editorTable. Row order matters only if a key repeats, which
    // problems() reports.
    return table;
}
} // namespace UiText
