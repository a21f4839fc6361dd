#include "Settings.h"

#include "platform/os/FileCopy.h"
#include "platform/os/RegularFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QRegularExpression>
#include <map>
#include <optional>

#include <QSet>

#include <cstdio>

namespace vantor::settings {

namespace {

// One section: its values in written order and the sections below it.
struct Node {
    QString name;
    SettingList values;
    std::vector<Node> children;
};

// A loaded store file and what the file looked like when it was read or
// written last, so that a change made behind our back is noticed.
struct Store {
    Node root;
    bool bad = false;  // the file exists but could not be read or parsed
    QString problem;   // why, when bad
    bool exists = false;
    qint64 size = -1;
    QDateTime modified;
};

const char* const kFormat = "Vantor settings";
constexpr int kVersion = 1;

QString g_configHome;
QString g_lastError;
std::map<QString, Store> g_cache;

bool sameName(const QString& a, const QString& b)
{
    return QString::compare(a, b, Qt::CaseInsensitive) == 0;
}

QStringList sectionParts(const QString& section)
{
    return section.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
}

bool validFileName(const QString& name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
        && !name.contains(QLatin1Char('/')) && !name.contains(QChar(0));
}

Node* findChild(Node& node, const QString& name)
{
    for (Node& child : node.children)
        if (sameName(child.name, name))
            return &child;
    return nullptr;
}

Node* findSection(Node& root, const QStringList& parts)
{
    Node* node = &root;
    for (const QString& part : parts) {
        node = findChild(*node, part);
        if (!node)
            return nullptr;
    }
    return node;
}

Node& makeSection(Node& root, const QStringList& parts)
{
    Node* node = &root;
    for (const QString& part : parts) {
        Node* child = findChild(*node, part);
        if (!child) {
            node->children.push_back(Node{part, {}, {}});
            child = &node->children.back();
        }
        node = child;
    }
    return *node;
}

SettingList::iterator findValue(Node& node, const QString& key)
{
    for (auto it = node.values.begin(); it != node.values.end(); ++it)
        if (sameName(it->first, key))
            return it;
    return node.values.end();
}

// ---- file form --------------------------------------------------------------
// {"format": "Vantor settings", "version": 1,
//  "values": [[key, text], ...],
//  "sections": [{"name": ..., "values": [...], "sections": [...]}, ...]}
// Arrays keep the written order; JSON strings carry any character.

QJsonObject toJson(const Node& node)
{
    QJsonObject object;
    QJsonArray values;
    for (const auto& [key, text] : node.values)
        values.append(QJsonArray{key, text});
    QJsonArray sections;
    for (const Node& child : node.children) {
        QJsonObject sub = toJson(child);
        sub.insert(QStringLiteral("name"), child.name);
        sections.append(sub);
    }
    object.insert(QStringLiteral("values"), values);
    object.insert(QStringLiteral("sections"), sections);
    return object;
}

// Reads one section's JSON into `node`. The names already met are kept in
// sets of case-folded names, so reading is linear in the number of entries
// (the first of two names that differ only in letter case wins).
bool fromJson(const QJsonObject& object, Node& node, int depth)
{
    if (depth > 256)
        return false;
    const QJsonValue values = object.value(QStringLiteral("values"));
    const QJsonValue sections = object.value(QStringLiteral("sections"));
    if (!(values.isArray() || values.isUndefined()) || !(sections.isArray() || sections.isUndefined()))
        return false;
    QSet<QString> keys;
    const QJsonArray valueArray = values.toArray();
    node.values.reserve(valueArray.size());
    for (const QJsonValue& entry : valueArray) {
        const QJsonArray pair = entry.toArray();
        if (!entry.isArray() || pair.size() != 2 || !pair[0].isString() || !pair[1].isString())
            return false;
        const QString key = pair[0].toString();
        const QString folded = key.toCaseFolded();
        if (keys.contains(folded))
            continue;
        keys.insert(folded);
        node.values.emplace_back(key, pair[1].toString());
    }
    QSet<QString> names;
    const QJsonArray sectionArray = sections.toArray();
    node.children.reserve(sectionArray.size());
    for (const QJsonValue& entry : sectionArray) {
        if (!entry.isObject())
            return false;
        const QJsonObject sub = entry.toObject();
        const QJsonValue name = sub.value(QStringLiteral("name"));
        if (!name.isString() || name.toString().isEmpty() || name.toString().contains(QLatin1Char('\\')))
            return false;
        Node child{name.toString(), {}, {}};
        if (!fromJson(sub, child, depth + 1))
            return false;
        const QString folded = child.name.toCaseFolded();
        if (names.contains(folded))
            continue;
        names.insert(folded);
        node.children.push_back(std::move(child));
    }
    return true;
}

void noteFileState(Store& store, const QString& path)
{
    QFileInfo info(path);
    store.exists = info.exists();
    store.size = store.exists ? info.size() : -1;
    store.modified = store.exists ? info.lastModified() : QDateTime();
}

bool unchanged(const Store& store, const QString& path)
{
    QFileInfo info(path);
    if (info.exists() != store.exists)
        return false;
    if (!store.exists)
        return true;
    return info.size() == store.size && info.lastModified() == store.modified;
}

// The bytes of the store file: only a regular file (a link is followed) of
// at most MaxStoreBytes, opened without waiting, so a pipe or a device put
// in its place cannot hang the program. Nullopt with the reason otherwise.
std::optional<QByteArray> readStoreFile(const QString& path, QString& why)
{
    os::FileRefusal refusal;
    std::optional<QByteArray> bytes = os::readRegularFile(path, MaxStoreBytes, &refusal);
    if (!bytes)
        why = refusal.kind == os::FileRefusal::TooLarge ? QStringLiteral("it is larger than a settings file can be")
                                                        : refusal.reason;
    return bytes;
}

Store load(const QString& path)
{
    Store store;
    noteFileState(store, path);
    if (!store.exists)
        return store;
    QString why;
    const std::optional<QByteArray> bytes = readStoreFile(path, why);
    if (!bytes) {
        store.bad = true;
        store.problem = QStringLiteral("The settings file %1 cannot be read: %2").arg(path, why);
        g_lastError = store.problem;
        return store;
    }
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(*bytes, &error);
    const QJsonObject object = doc.object();
    if (error.error != QJsonParseError::NoError || !doc.isObject()
        || object.value(QStringLiteral("format")).toString() != QLatin1String(kFormat)
        || !fromJson(object, store.root, 0)) {
        store = Store{};
        noteFileState(store, path);
        store.bad = true;
        store.problem = QStringLiteral("The settings file %1 is damaged").arg(path);
        g_lastError = QStringLiteral("Settings file %1 is damaged; it is kept aside as .bad before the next change")
                          .arg(path);
    }
    return store;
}

Store& cached(const QString& path)
{
    auto it = g_cache.find(path);
    if (it == g_cache.end() || !unchanged(it->second, path))
        it = g_cache.insert_or_assign(path, load(path)).first;
    return it->second;
}

bool taken(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// Moves a damaged file out of the way: "<file>.bad", or "<file>.bad-N" when
// that name is taken. Whatever the file is (a pipe or a link included), it is
// renamed, never opened. Returns the new name, or empty when it stayed.
QString moveAside(const QString& path)
{
    QString target = path + QStringLiteral(".bad");
    for (int n = 1; taken(target) && n < 1000; ++n)
        target = path + QStringLiteral(".bad-%1").arg(n);
    if (taken(target) || std::rename(QFile::encodeName(path).constData(), QFile::encodeName(target).constData()) != 0) {
        g_lastError = QStringLiteral("Cannot move the damaged settings file %1 aside").arg(path);
        return QString();
    }
    return target;
}

bool writeFile(const QString& path, Store& store, const Node& root)
{
    const QString folder = QFileInfo(path).absolutePath();
    if (!QFileInfo::exists(folder)) {
        if (!QDir().mkpath(folder)) {
            g_lastError = QStringLiteral("Cannot create the settings folder %1").arg(folder);
            return false;
        }
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    if (store.bad && taken(path) && moveAside(path).isEmpty())
        return false;

    QJsonObject object = toJson(root);
    object.insert(QStringLiteral("format"), QLatin1String(kFormat));
    object.insert(QStringLiteral("version"), kVersion);
    const QByteArray bytes = QJsonDocument(object).toJson(QJsonDocument::Indented);

    // Written whole under a name of its own beside the file (one the next
    // start knows for a leftover, should the program be killed meanwhile),
    // then renamed over it.
    QString why;
    if (!os::writeFileUnderName(bytes, path, os::kPrivateFilePermissions, &why)) {
        g_lastError = QStringLiteral("Cannot write settings file %1: %2").arg(path, why);
        return false;
    }
    store.root = root;
    store.bad = false;
    noteFileState(store, path);
    return true;
}

QString defaultConfigHome()
{
    const QString env = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (!env.isEmpty() && QDir::isAbsolutePath(env))
        return QDir::cleanPath(env);
    return QDir::homePath() + QStringLiteral("/.config");
}

}  // namespace

// ---- location ----------------------------------------------------------------

void setConfigHome(const QString& folder)
{
    g_configHome = folder.isEmpty() ? QString() : QDir::cleanPath(QDir(folder).absolutePath());
    g_cache.clear();
}

QString configHome() { return g_configHome.isEmpty() ? defaultConfigHome() : g_configHome; }

QString storeFolder() { return configHome() + QLatin1Char('/') + QLatin1String(DefaultCompany); }

QString storeFile(const QString& app) { return storeFile(QLatin1String(DefaultCompany), app); }

QString storeFile(const QString& company, const QString& app)
{
    if (!validFileName(company) || !validFileName(app))
        return QString();
    return configHome() + QLatin1Char('/') + company + QLatin1Char('/') + app + QStringLiteral(".json");
}

void resetCache() { g_cache.clear(); }

namespace {

// Whether the file name `name` (no folder) is the one a write of a store
// file cut short leaves: the store's own name wrapped as this program makes
// a copy in the making, ".<store>.json.<uuid>.partial", and nothing else
// (no side file, no copy of a copy). Any other name may be a breeder's own
// copy of the file and is left alone.
bool isUnfinishedWriteName(const QString& name)
{
    static const QRegularExpression own(QStringLiteral(
        "^\\.([^/]+\\.json)\\.[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}\\.partial$"));
    const QRegularExpressionMatch m = own.match(name);
    return m.hasMatch() && !os::isTemporaryName(m.captured(1));
}

}  // namespace

QStringList removeUnfinishedWrites()
{
    // Only a regular file of this user: never a link, nor what it names; and
    // never one whose writer is at work (another copy of the program, with
    // another data folder, writing the same settings).
    return os::removeUnheldFilesIn(storeFolder(), isUnfinishedWriteName);
}

QString storeDamage(const QString& app)
{
    const QString path = storeFile(app);
    if (path.isEmpty())
        return QString();
    const Store& store = cached(path);
    return store.bad ? store.problem : QString();
}

QString moveDamagedStoreAside(const QString& app)
{
    const QString path = storeFile(app);
    if (path.isEmpty())
        return QString();
    Store& store = cached(path);
    if (!store.bad || !taken(path))
        return QString();
    const QString aside = moveAside(path);
    if (!aside.isEmpty()) {
        store = Store{};
        noteFileState(store, path);
    }
    return aside;
}

QString lastError() { return g_lastError; }

// ---- lower level ---------------------------------------------------------------

std::optional<QString> readValue(const QString& company, const QString& app, const QString& section,
                                 const QString& key)
{
    const QString path = storeFile(company, app);
    if (path.isEmpty())
        return std::nullopt;
    Node* node = findSection(cached(path).root, sectionParts(section));
    if (!node)
        return std::nullopt;
    auto it = findValue(*node, key);
    if (it == node->values.end())
        return std::nullopt;
    return it->second;
}

std::optional<SettingList> readSection(const QString& company, const QString& app, const QString& section)
{
    const QString path = storeFile(company, app);
    if (path.isEmpty())
        return std::nullopt;
    Node* node = findSection(cached(path).root, sectionParts(section));
    if (!node)
        return std::nullopt;
    return node->values;
}

Result writeValue(const QString& company, const QString& app, const QString& section, const QString& key,
                  const QString& value)
{
    const QString path = storeFile(company, app);
    if (path.isEmpty()) {
        g_lastError = QStringLiteral("Invalid settings name");
        return Result::Failed;
    }
    Store& store = cached(path);
    Node root = store.root;  // changed copy; the cache keeps what is on disk
    Node& node = makeSection(root, sectionParts(section));
    auto it = findValue(node, key);
    if (it != node.values.end())
        it->second = value;
    else
        node.values.emplace_back(key, value);
    return writeFile(path, store, root) ? Result::Done : Result::Failed;
}

Result removeValue(const QString& company, const QString& app, const QString& section, const QString& key)
{
    const QString path = storeFile(company, app);
    if (path.isEmpty())
        return Result::NotFound;
    Store& store = cached(path);
    Node root = store.root;
    Node* node = findSection(root, sectionParts(section));
    if (!node)
        return Result::NotFound;
    auto it = findValue(*node, key);
    if (it == node->values.end())
        return Result::NotFound;
    node->values.erase(it);
    return writeFile(path, store, root) ? Result::Done : Result::Failed;
}

Result removeSection(const QString& company, const QString& app, const QString& section)
{
    const QString path = storeFile(company, app);
    const QStringList parts = sectionParts(section);
    if (path.isEmpty() || parts.isEmpty())
        return Result::NotFound;
    Store& store = cached(path);
    Node root = store.root;
    Node* parent = findSection(root, parts.mid(0, parts.size() - 1));
    if (!parent)
        return Result::NotFound;
    auto& children = parent->children;
    for (auto it = children.begin(); it != children.end(); ++it) {
        if (sameName(it->name, parts.last())) {
            children.erase(it);
            return writeFile(path, store, root) ? Result::Done : Result::Failed;
        }
    }
    return Result::NotFound;
}

// ---- the four operations -----------------------------------------------------------

QString GetSetting(const QString& app, const QString& section, const QString& key, const QString& defaultValue)
{
    return readValue(QLatin1String(DefaultCompany), app, section, key).value_or(defaultValue);
}

QString GetSetting(const QString& app, const QString& section, const QString& key, const char* defaultValue)
{
    return GetSetting(app, section, key, QString::fromUtf8(defaultValue));
}

QString GetSetting(const QString& app, const QString& section, const QString& key, bool defaultValue)
{
    return GetSetting(app, section, key, defaultValue ? QStringLiteral("True") : QStringLiteral("False"));
}

bool SaveSetting(const QString& app, const QString& section, const QString& key, const QString& value)
{
    return writeValue(QLatin1String(DefaultCompany), app, section, key, value) == Result::Done;
}

bool DeleteSetting(const QString& app, const QString& section, const QString& key)
{
    return removeValue(QLatin1String(DefaultCompany), app, section, key) != Result::Failed;
}

bool DeleteSetting(const QString& app, const QString& section)
{
    return removeSection(QLatin1String(DefaultCompany), app, section) != Result::Failed;
}

SettingList GetAllSettings(const QString& app, const QString& section)
{
    return readSection(QLatin1String(DefaultCompany), app, section).value_or(SettingList{});
}

QString GetMachineSetting(const QString&, const QString&, const QString& defaultValue) { return defaultValue; }

SettingList GetAllMachineSettings(const QString&) { return {}; }

}  // namespace vantor::settings
