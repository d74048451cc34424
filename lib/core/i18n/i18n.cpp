/*
 * Holds the interface texts by language and answers lookups with placeholders filled and plural
 * forms chosen. init() picks the source, a folder of JSON files or the compiled table, and the
 * starting language; loadOnce() then brings in a language when it is first needed. Texts from
 * files and from setTexts() lie in texts_ under flattened keys, while compiled ones are read in
 * place and only for a language that has no entry there. translate() asks the current language,
 * then English, then settles for the key.
 */
#include "core/i18n/i18n.h"

#include "core/i18n/compiled_texts.h"

#include <nlohmann/json.hpp>

#include "core/platform/preferences.h"
#include "orvane_assets_dir.h"

#include <QApplication>
#include <QCoreApplication>
#include <QWidget>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QRegularExpression>

#include <vector>

namespace {
const QStringList kPluralForms{QStringLiteral("zero"), QStringLiteral("one"), QStringLiteral("two"),
                               QStringLiteral("few"), QStringLiteral("many"), QStringLiteral("other")};

// {"one": "a", "other": "b"} is a plural text. One foreign member, such as "title", makes the
// object an ordinary group again, whose members get keys of their own.
bool isPluralObject(const Json &value) {
    if (!value.is_object() || value.empty() || !value.contains("other")) return false;
    for (auto it = value.begin(); it != value.end(); ++it)
        if (!kPluralForms.contains(QString::fromStdString(it.key())) || !it->is_string()) return false;
    return true;
}

// {"cart": {"title": "x"}} gives the key "cart.title". A plural object is stored whole, so that
// lookup() can choose the form later.
void flatten(const Json &node, const QString &prefix, QHash<QString, Json> &out) {
    for (auto it = node.begin(); it != node.end(); ++it) {
        const QString key = prefix.isEmpty() ? QString::fromStdString(it.key())
                                             : prefix + QLatin1Char('.') + QString::fromStdString(it.key());
        if (it->is_object() && !isPluralObject(*it))
            flatten(*it, key, out);
        else
            out.insert(key, *it);
    }
}

// With count 3, "{count} items" becomes "3 items"; a placeholder without an argument stays as it
// is.
QString fill(QString text, const QVariantMap &args) {
    for (auto it = args.begin(); it != args.end(); ++it)
        text.replace(QLatin1Char('{') + it.key() + QLatin1Char('}'), it.value().toString());
    return text;
}

// Reads a translation file of a named folder straight into its flattened keys (as flatten() and
// tools/texts_table give them) without building the document first. A value that is neither a
// text nor a plural object is left out, as no lookup finds one.
class FlatTextsReader {
public:
    QHash<QString, Json> texts;
    bool rootIsObject = false;

    bool null() { return other(); }
    bool boolean(bool) { return other(); }
    bool number_integer(Json::number_integer_t) { return other(); }
    bool number_unsigned(Json::number_unsigned_t) { return other(); }
    bool number_float(Json::number_float_t, const std::string &) { return other(); }
    bool binary(Json::binary_t &) { return other(); }
    // Returning false from a handler stops the parse, which loadFile() then reports.
    bool string(std::string &value) {
        if (skipped_ > 0) return true;
        if (frames_.empty()) return false;  // the file is a bare text
        Frame &frame = frames_.back();
        // Stored under its own key at once, since only the end of the object shows whether it was
        // a plural; end_object() takes it out again if so.
        texts.insert(frame.childKey(), Json(value));
        if (frame.pluralCandidate && kPluralForms.contains(frame.key))
            frame.forms[frame.key.toStdString()] = value;
        else
            frame.pluralCandidate = false;
        return true;
    }
    bool key(std::string &name) {
        if (skipped_ == 0 && !frames_.empty()) frames_.back().key = QString::fromStdString(name);
        return true;
    }
    bool start_object(std::size_t) {
        // Objects inside a list count too, so skipped_ returns to 0 only at the end of the
        // outermost list.
        if (skipped_ > 0) {
            ++skipped_;
            return true;
        }
        if (frames_.empty()) {
            rootIsObject = true;
            frames_.push_back(Frame{});
            return true;
        }
        Frame &parent = frames_.back();
        // A plural object holds nothing but texts, so a nested object rules the parent out.
        parent.pluralCandidate = false;
        Frame child;
        child.prefix = parent.childKey();
        frames_.push_back(std::move(child));
        return true;
    }
    bool end_object() {
        if (skipped_ > 0) {
            --skipped_;
            return true;
        }
        Frame frame = std::move(frames_.back());
        frames_.pop_back();
        // The file's own object has no key to be stored under, so it is never taken as a plural.
        // Without "other" the members keep their separate keys.
        if (frames_.empty() || !frame.pluralCandidate || !frame.forms.contains("other")) return true;
        // A plural object stays whole under its own key.
        for (auto it = frame.forms.begin(); it != frame.forms.end(); ++it)
            texts.remove(frame.prefix + QLatin1Char('.') + QString::fromStdString(it.key()));
        texts.insert(frame.prefix, std::move(frame.forms));
        return true;
    }
    bool start_array(std::size_t) {
        if (skipped_ == 0 && frames_.empty()) return false;  // the file is a list
        if (skipped_ == 0) frames_.back().pluralCandidate = false;
        ++skipped_;
        return true;
    }
    // start_array() has raised skipped_ for each list that ends here, so it cannot fall below 0.
    bool end_array() {
        --skipped_;
        return true;
    }
    bool parse_error(std::size_t, const std::string &, const nlohmann::detail::exception &) { return false; }

private:
    struct Frame {
        QString prefix;  // the object's flattened key; empty for the file itself
        QString key;     // the member being read
        bool pluralCandidate = true;
        Json forms = Json::object();
        QString childKey() const { return prefix.isEmpty() ? key : prefix + QLatin1Char('.') + key; }
    };

    // Shared by the values that are not texts: they are dropped, but their presence still means
    // the enclosing object is no plural.
    bool other() {
        if (skipped_ > 0) return true;
        if (frames_.empty()) return false;  // the file is a bare value
        frames_.back().pluralCandidate = false;
        return true;
    }

    std::vector<Frame> frames_;
    int skipped_ = 0;  // depth inside a list, whose values are left out
};

const compiled_texts::Language *compiledLanguage(const QString &code) {
    for (const compiled_texts::Language &language : compiled_texts::languages())
        if (QLatin1String(language.code.data(), qsizetype(language.code.size())) == code) return &language;
    return nullptr;
}

// The plural form args["count"] picks, as an index into compiled_texts::kPluralForms: "zero" and
// "one" where the text has them, else "other", which every plural text has.
template <typename HasForm>
int pluralForm(const QVariantMap &args, HasForm hasForm) {
    // A missing count reads as 0 and so picks "zero" where the text has it. Index 5 is "other".
    const qint64 count = args.value(QStringLiteral("count")).toLongLong();
    return count == 0 && hasForm(0) ? 0 : count == 1 && hasForm(1) ? 1 : 5;
}

// "en_US" and "EN-us" both give "en".
QString languagePart(const QString &locale) {
    return locale.section(QRegularExpression(QStringLiteral("[-_]")), 0, 0).toLower();
}
} // namespace

Localization &Localization::instance() {
    static Localization localization;
    return localization;
}

// The environment variable wins without a check that the folder exists, then a folder beside the
// program, then the path fixed at build time.
QString assetsDirectory() {
    const QString env = qEnvironmentVariable("ORVANE_ASSETS_DIR");
    if (!env.isEmpty()) return env;
    const QString besideBinary = QCoreApplication::applicationDirPath() + QStringLiteral("/assets");
    if (QDir(besideBinary).exists()) return besideBinary;
    return QStringLiteral(ORVANE_ASSETS_DIR);
}

void Localization::init(std::shared_ptr<Preferences> preferences, const QString &translationsDir,
                        const QString &systemLanguage) {
    preferences_ = std::move(preferences);
    source_ = translationsDir.isEmpty() ? Source::compiled : Source::folder;
    // Each language is read (again) when it is first needed.
    translationsDir_ = translationsDir;
    // Marks left by setTexts() go as well, so loading may replace texts that were set before this
    // call.
    tried_.clear();

    QString chosen;
    // A saved choice goes before the system language; English is used when neither is supported.
    if (preferences_) chosen = languagePart(preferences_->getString(QString::fromLatin1(kLocaleKey)).value_or(QString()));
    if (!supportedLanguages().contains(chosen)) {
        const QString system = languagePart(systemLanguage.isEmpty() ? QLocale::system().name() : systemLanguage);
        chosen = supportedLanguages().contains(system) ? system : QStringLiteral("en");
    }
    language_ = chosen;
    // Only what the start shows: the chosen language and English, which fills its gaps.
    for (const QString &code : {QStringLiteral("en"), language_}) loadOnce(code);
}

void Localization::loadOnce(const QString &languageCode) {
    if (source_ == Source::none || tried_.contains(languageCode)) return;
    // Marked before the read, so a missing or broken file is tried once and not at every switch.
    tried_.insert(languageCode);
    if (source_ == Source::folder)
        loadFile(languageCode, translationsDir_ + QLatin1Char('/') + languageCode + QStringLiteral(".json"));
    else if (compiledLanguage(languageCode))
        texts_.remove(languageCode);  // as a file read replaces them; "ar" has none: English fills it
}

void Localization::loadFile(const QString &languageCode, const QString &path) {
    QFile file(path);
    if (!file.exists()) return;  // "ar" has no file yet: English fills it
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning().noquote() << "[Localization] cannot read" << path;
        return;
    }
    const QByteArray text = file.readAll();
    FlatTextsReader reader;
    // The texts are handed over only after the whole file has parsed, so a broken file leaves the
    // language's earlier texts in place.
    if (!Json::sax_parse(text.constData(), text.constData() + text.size(), &reader) || !reader.rootIsObject) {
        qWarning().noquote() << "[Localization] not a JSON object:" << path;
        return;
    }
    texts_.insert(languageCode, std::move(reader.texts));
}

// Replaces all texts of the language and does not merge with those it had.
void Localization::setTexts(const QString &languageCode, const Json &texts) {
    QHash<QString, Json> flat;
    flatten(texts, {}, flat);
    texts_.insert(languageCode, std::move(flat));
    tried_.insert(languageCode);  // a file read later does not replace texts set here
}

void Localization::setLanguage(const QString &languageCode) {
    const QString code = languagePart(languageCode);
    const QString next = supportedLanguages().contains(code) ? code : QStringLiteral("en");
    // Choosing the current language again neither saves nor sends an event.
    if (next == language_) return;
    // Must come before the event below, because widgets fetch their new texts while handling it.
    loadOnce(next);  // its first choice reads its file
    language_ = next;
    // A failed save is only logged; the language still changes for this run.
    if (preferences_ && !preferences_->setString(QString::fromLatin1(kLocaleKey), language_))
        qWarning() << "[Localization] could not save the language choice";
    // Qt's own announcement: each widget passes it on to its children. Sent, not posted, so
    // every screen shows the new language once this returns.
    if (qobject_cast<QApplication *>(QCoreApplication::instance())) {
        const QWidgetList windows = QApplication::topLevelWidgets();
        for (QWidget *window : windows) {
            if (window->windowType() == Qt::Desktop) continue;
            // A fresh event for each window, so the accepted flag one handler leaves does not
            // reach the next.
            QEvent event(QEvent::LanguageChange);
            QCoreApplication::sendEvent(window, &event);
        }
    }
}

// `found` tells a missing key from a text that is empty.
QString Localization::lookup(const QString &language, const QString &key, const QVariantMap &args, bool *found) const {
    *found = false;
    auto lang = texts_.constFind(language);
    // The compiled table is asked only when the language has no entry at all. A key missing from
    // an existing entry counts as not found, and the caller goes on to English.
    if (lang == texts_.constEnd()) return source_ == Source::compiled ? lookupCompiled(language, key, args, found) : QString();
    auto it = lang->constFind(key);
    if (it == lang->constEnd()) return {};
    const Json &value = *it;
    if (value.is_string()) {
        *found = true;
        return fill(QString::fromStdString(value.get<std::string>()), args);
    }
    // Tested again because setTexts() can also store numbers or lists, which count as not found.
    // It also guarantees "other", so at() below always finds the chosen form.
    if (isPluralObject(value)) {
        const std::string_view form = compiled_texts::kPluralForms[pluralForm(
            args, [&value](int form) { return value.contains(compiled_texts::kPluralForms[form]); })];
        *found = true;
        return fill(QString::fromStdString(value.at(form).get<std::string>()), args);
    }
    return {};
}

QString Localization::lookupCompiled(const QString &language, const QString &key, const QVariantMap &args,
                                     bool *found) const {
    const compiled_texts::Language *texts = compiledLanguage(language);
    if (!texts) return {};
    // The table is sorted by UTF-8 bytes, so the key is searched in that encoding. The array must
    // stay alive while find() reads the view of it.
    const QByteArray wanted = key.toUtf8();
    const compiled_texts::TextEntry *entry = texts->find(std::string_view(wanted.constData(), wanted.size()));
    if (!entry) return {};
    *found = true;
    std::string_view text = texts->text(entry->firstText);
    // A text with "one" and "other" has bits 1 and 5 set, so forms is 34. For "other" one lower
    // bit is set, which gives firstText + 1.
    if (entry->forms)
        text = texts->form(*entry, pluralForm(args, [entry](int form) { return compiled_texts::Language::hasForm(*entry, form); }));
    return fill(QString::fromUtf8(text.data(), qsizetype(text.size())), args);
}

bool Localization::hasTranslation(const QString &key) const {
    bool found = false;
    lookup(language_, key, {}, &found);
    // Searches in the same order as translate(), so true means that translate() will not fall back
    // to the key.
    if (!found) lookup(QStringLiteral("en"), key, {}, &found);
    return found;
}

QString Localization::translate(const QString &key, const QVariantMap &args) const {
    bool found = false;
    QString text = lookup(language_, key, args, &found);
    if (found) return text;
    text = lookup(QStringLiteral("en"), key, args, &found);
    return found ? text : key;
}

QString i18n(const QString &key, const QVariantMap &args) { return Localization::instance().translate(key, args); }
bool hasTranslation(const QString &key) { return Localization::instance().hasTranslation(key); }
// Qt controls take a single "&" as the mark of a shortcut letter: "Save & close" must be passed as
// "Save && close" to show the sign.
QString asControlLabel(const QString &text) {
    QString label = text;
    return label.replace(QLatin1Char('&'), QStringLiteral("&&"));
}
// Escapes after the arguments are filled in, so an "&" in an argument is covered too.
QString i18nLabel(const QString &key, const QVariantMap &args) { return asControlLabel(i18n(key, args)); }
