/*
 * Builds the recipe a generation runs by, in layers: rules from a recipe file or the plain
 * defaults, then what presets teach, then a spread around a chosen preset, and last the locks.
 * build runs these in order, where a later stage may overwrite an earlier one, and stops at the
 * first that fails. Base values, one per parameter, come from a preset or the plug-in and supply
 * centres for the spread and values for added locks. Chunk presets are read by loading them into
 * the plug-in and asking for its parameters, so reading one changes the plug-in's state.
 */
#include "recipe/RecipeBuilder.h"

#include "generate/PluginDescription.h"
#include "host/VstPluginHost.h"
#include "preset/PresetContents.h"
#include "recipe/LearntValues.h"
#include "texts/WindowTexts.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace {
bool readBytes(const QString& file, QByteArray* bytes, QString* error) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("%1: cannot be read (%2)").arg(file, f.errorString());
        return false;
    }
    *bytes = f.readAll();
    return true;
}

} // namespace

RecipeBuilder::RecipeBuilder(const FxHeaderStruct& description, const QString& describedFile,
                             VstPluginHost& host)
    : description(description), describedFile(describedFile), host(host) {}

Result<Recipe> RecipeBuilder::build(const RecipeOptions& options) {
    // Cleared first, so that a build without learning, or one that fails, does not keep an earlier
    // build's text.
    learntText.clear();
    QString failure;
    QString* error = &failure;
    Recipe built;
    if (options.recipeFile.isEmpty())
        built = plainRecipe();
    else if (!readRecipe(options.recipeFile, &built, error))
        return Status::failure(failure);
    // An empty base is no error: it means that no values are known, and the last step then keeps
    // the values already in the recipe.
    QVector<float> base;
    if (!baseValues(options, &base, error))
        return Status::failure(failure);
    if (!options.learnPaths.isEmpty() && !learn(options, &built, error))
        return Status::failure(failure);
    // Runs after learning, so with both options the Normal rule replaces whatever method learning
    // gave. A base value of 0.3 and an amount of 0.05 give mid 0.3 and dev 0.05. Parameters that
    // are already locked stay so, but take their base value below.
    if (!options.around.isEmpty()) {
        for (RecipeParameter& p : built.parameters) {
            if (p.method == RecipeParameter::Method::Locked)
                continue;
            p.method = RecipeParameter::Method::Normal;
            p.mid = base.at(p.index);
            p.dev = options.amount;
        }
    }
    // A recipe file's locks keep the values it records, so that a recipe repeats, unless the command line
    // names a preset to vary around; the locks the command line adds take the base values.
    QVector<bool> recorded(built.parameters.size(), false);
    // Has to be taken before lock runs, because afterwards the file's locks and the added ones
    // look alike. Say the file locks index 3 at 0.25, --lock adds index 5, and the base holds 0.8
    // for both: index 3 keeps 0.25 and index 5 gets 0.8. With a preset to vary around, recorded is
    // false throughout and both get 0.8.
    for (const RecipeParameter& p : built.parameters)
        recorded[p.index] = p.method == RecipeParameter::Method::Locked && options.around.isEmpty();
    if (!lock(options, &built, error))
        return Status::failure(failure);
    for (RecipeParameter& p : built.parameters) {
        if (p.method == RecipeParameter::Method::Locked && !recorded.at(p.index) && !base.isEmpty())
            p.value = base.at(p.index);
    }
    return built;
}

// Leaves each parameter at the defaults of RecipeParameter, a uniform draw from 0 to 1. Without a
// loaded plug-in the names are a placeholder, so lock patterns have no real names to match.
Recipe RecipeBuilder::plainRecipe() {
    Recipe recipe;
    recipe.plugin = description;
    const int count = usableParamCount(description.numParams);
    recipe.parameters.resize(count);
    const QString unknown = WindowTexts::unknownParameterName();
    for (int i = 0; i < count; ++i) {
        RecipeParameter& p = recipe.parameters[i];
        p.index = i;
        p.name = host.isLoaded() ? host.paramName(i) : unknown;
    }
    return recipe;
}

// Accepts a recipe only for the same plug-in ID and parameter count; a different plug-in name or
// version passes. The count matters because build looks up base values by the recipe's parameter
// indexes.
bool RecipeBuilder::readRecipe(const QString& file, Recipe* recipe, QString* error) {
    QByteArray bytes;
    // The plug-in's own names, when it is loaded to tell them: an entry must name its index's parameter.
    QStringList names;
    // The loaded test sits in the loop condition, so without a plug-in the list stays empty and
    // fromJson skips its comparison of names.
    for (int i = 0; host.isLoaded() && i < host.numParams(); ++i)
        names.append(host.paramName(i));
    if (!readBytes(file, &bytes, error) || !Recipe::fromJson(bytes, file, recipe, error, names))
        return false;
    if (recipe->plugin.fxId != description.fxId) {
        *error = QStringLiteral("%1: plugin.id: '%2' is not the plug-in's ID '%3'")
                     .arg(file, recipe->plugin.fxId, description.fxId);
        return false;
    }
    if (recipe->plugin.numParams != description.numParams) {
        *error = QStringLiteral("%1: plugin.parameters: %2, but the plug-in has %3")
                     .arg(file)
                     .arg(recipe->plugin.numParams)
                     .arg(description.numParams);
        return false;
    }
    return true;
}

// Reads whichever program is current in the plug-in, so a caller that wants a certain one must
// call setProgram first.
QVector<float> RecipeBuilder::currentValues() {
    QVector<float> values(usableParamCount(description.numParams), 0.0f);
    for (int i = 0; i < values.size(); ++i)
        values[i] = host.getParameter(i);
    return values;
}

bool RecipeBuilder::readPreset(const QString& file, PresetContents* preset, QString* error) {
    QByteArray bytes;
    if (!readBytes(file, &bytes, error))
        return false;
    const PresetContents::Status status = PresetContents::parse(bytes, preset);
    if (status != PresetContents::Status::Ok) {
        *error = QStringLiteral("%1: %2").arg(file, PresetContents::problem(status));
        return false;
    }
    if (preset->fxId != description.fxId) {
        *error = QStringLiteral("%1: plug-in ID '%2' is not the plug-in's ID '%3'")
                     .arg(file, preset->fxId, description.fxId);
        return false;
    }
    // Compared for value presets only, as their values are used by index straight from the file; a
    // chunk's values are asked of the plug-in once it is loaded.
    if (!preset->isChunk() && preset->numParams != description.numParams) {
        *error = QStringLiteral("%1: %2 parameters, but the plug-in has %3")
                     .arg(file)
                     .arg(preset->numParams)
                     .arg(description.numParams);
        return false;
    }
    return true;
}

// Overwrites the plug-in's state, so callers compare the plug-in ID before they get here; learn
// also saves the state and puts it back.
bool RecipeBuilder::loadChunk(const PresetContents& preset, const QString& file, QString* error) {
    if (!host.isLoaded() || !host.programsAreChunks()) {
        *error = QStringLiteral("%1: a chunk preset needs its plug-in's library as FILE").arg(file);
        return false;
    }
    if (preset.kind == PresetContents::Kind::BankChunk)
        host.setBankChunk(preset.chunk.constData(), preset.chunk.size());
    else
        host.setProgramChunk(preset.chunk.constData(), preset.chunk.size());
    return true;
}

bool RecipeBuilder::programsIn(const PresetContents& preset, const QString& file,
                               QVector<QVector<float>>* programs, QString* error) {
    programs->clear();
    if (!preset.isChunk()) {
        for (const PresetContents::Program& program : preset.programs)
            programs->append(program.values);
        return true;
    }
    if (!loadChunk(preset, file, error))
        return false;
    // A bank may claim more programs than the plug-in has: with 128 in the file and 64 in the
    // plug-in, 64 are read. A single-program chunk is read from the current program, without a
    // switch.
    const int count =
        preset.kind == PresetContents::Kind::BankChunk ? std::min(preset.numPrograms, host.numPrograms()) : 1;
    for (int p = 0; p < count; ++p) {
        if (preset.kind == PresetContents::Kind::BankChunk)
            host.setProgram(p);
        programs->append(currentValues());
    }
    return true;
}

// Stricter than learn, which counts a bad file and goes on: here an unreadable or foreign file,
// one without programs or a value that is not finite ends the call with an error.
bool RecipeBuilder::programsOf(const QString& file, QVector<QVector<float>>* programs, QString* error) {
    PresetContents preset;
    if (!readPreset(file, &preset, error) || !programsIn(preset, file, programs, error))
        return false;
    if (programs->isEmpty()) {
        *error = QStringLiteral("%1: holds no program").arg(file);
        return false;
    }
    for (int p = 0; p < programs->size(); ++p) {
        const QVector<float>& values = programs->at(p);
        // find_if gives the end when no value is bad, so bad then equals the size; otherwise it is
        // the index of the first bad parameter.
        const int bad =
            int(std::find_if(values.begin(), values.end(), [](float v) { return !std::isfinite(v); }) -
                values.begin());
        if (bad < values.size()) {
            *error = QStringLiteral("%1: program %2: the value of parameter %3 is not a finite number")
                         .arg(file)
                         .arg(p)
                         .arg(bad);
            return false;
        }
    }
    return true;
}

// Takes one source, chosen in this order: the preset to vary around, the described file if its
// name is not a library's, or the loaded plug-in. Trouble with the first is an error; the other
// two may leave base empty and still succeed.
bool RecipeBuilder::baseValues(const RecipeOptions& options, QVector<float>* base, QString* error) {
    if (!options.around.isEmpty()) {
        PresetContents preset;
        if (!readPreset(options.around, &preset, error))
            return false;
        if (preset.isChunk() && !loadChunk(preset, options.around, error))
            return false;
        // Programs are numbered from 0, so a bank of 64 refuses --program 64 and names 0 to 63 as
        // the choice. A single-program chunk counts as 1 and refuses anything above 0.
        const int programs = preset.kind == PresetContents::Kind::BankChunk
                                 ? std::min(preset.numPrograms, host.numPrograms())
                             : preset.isChunk() ? 1
                                                : preset.programs.size();
        if (options.program >= programs) {
            *error = programs > 0 ? QStringLiteral("--program %1: %2 holds programs 0 to %3")
                                        .arg(options.program)
                                        .arg(options.around)
                                        .arg(programs - 1)
                                  : QStringLiteral("--program %1: %2 holds no program")
                                        .arg(options.program)
                                        .arg(options.around);
            return false;
        }
        if (!preset.isChunk()) {
            *base = preset.programs.at(options.program).values;
        } else {
            if (preset.kind == PresetContents::Kind::BankChunk)
                host.setProgram(options.program);
            *base = currentValues();
        }
        const int bad =
            int(std::find_if(base->begin(), base->end(), [](float v) { return !std::isfinite(v); }) -
                base->begin());
        if (bad < base->size()) {
            *error = QStringLiteral("%1: program %2: the value of parameter %3 is not a finite number")
                         .arg(options.around)
                         .arg(options.program)
                         .arg(bad);
            return false;
        }
        return true;
    }
    if (!PluginDescription::isLibraryName(describedFile)) {
        PresetContents preset;
        QByteArray bytes;
        // The size test ensures that build can look up any parameter index in the base. A failure
        // in this chain means no base values, not a failed build, so the message readBytes may
        // have left is cleared.
        if (readBytes(describedFile, &bytes, error) &&
            PresetContents::parse(bytes, &preset) == PresetContents::Status::Ok &&
            !preset.programs.isEmpty() && preset.programs.first().values.size() == description.numParams) {
            *base = preset.programs.first().values;
            return true;
        }
        error->clear();
        return true;
    }
    if (host.isLoaded())
        *base = currentValues();
    return true;
}

namespace {
bool allFinite(const QVector<float>& values) {
    return std::all_of(values.begin(), values.end(), [](float v) { return std::isfinite(v); });
}

// Every file a --learn path names: a file itself, or a folder's .fxp and .fxb files at any depth, in
// name order so that a run repeats. A file named twice (or reached through two paths) counts once.
bool learnFiles(const QStringList& paths, QStringList* files, QString* error) {
    QSet<QString> seen;
    // The canonical path, with links and relative parts resolved, is just the key for spotting
    // repeats; the list keeps the path as first met.
    const auto add = [files, &seen](const QString& file) {
        const QString canonical = QFileInfo(file).canonicalFilePath();
        if (!seen.contains(canonical)) {
            seen.insert(canonical);
            files->append(file);
        }
    };
    for (const QString& path : paths) {
        const QFileInfo info(path);
        // A file named outright is taken whatever its extension; the name filters below apply to
        // folders.
        if (info.isFile()) {
            add(path);
            continue;
        }
        if (!info.isDir()) {
            *error = QStringLiteral("--learn %1: no such file or folder").arg(path);
            return false;
        }
        QStringList found;
        QDirIterator it(path, {QStringLiteral("*.fxp"), QStringLiteral("*.fxb")}, QDir::Files,
                        QDirIterator::Subdirectories | QDirIterator::FollowSymlinks);
        while (it.hasNext())
            found.append(it.next());
        // Sorted within each folder, as the iterator promises no order; the paths themselves keep
        // the order given.
        found.sort();
        for (const QString& file : found)
            add(file);
    }
    return true;
}

QString counted(int n, const char* one, const char* many) {
    return QStringLiteral("%1 %2").arg(n).arg(QLatin1String(n == 1 ? one : many));
}
} // namespace

// Files that do not parse, belong to another plug-in or hold values that are not finite are
// counted and passed over. A chunk preset with the right ID is different: if no plug-in is loaded
// to take it, learning fails.
bool RecipeBuilder::learn(const RecipeOptions& options, Recipe* recipe, QString* error) {
    QStringList files;
    if (!learnFiles(options.learnPaths, &files, error))
        return false;
    // Chunk presets pass through the plug-in; its state is put back afterwards.
    QByteArray saved;
    if (host.isLoaded() && host.programsAreChunks()) {
        void* chunk = nullptr;
        const qint64 size = host.getBankChunk(&chunk);
        // The bytes are copied because the chunks loaded below replace the state they describe. An
        // empty chunk leaves saved empty, and nothing is put back.
        if (chunk != nullptr && size > 0)
            saved = QByteArray(static_cast<const char*>(chunk), int(size));
    }
    LearntValues learnt(description.numParams);
    int usedFiles = 0;
    int foreign = 0;
    int unreadable = 0;
    bool loadedChunk = false;
    for (const QString& file : files) {
        PresetContents preset;
        QByteArray bytes;
        QString ignored;
        if (!readBytes(file, &bytes, &ignored) ||
            PresetContents::parse(bytes, &preset) != PresetContents::Status::Ok) {
            ++unreadable;
            continue;
        }
        if (preset.fxId != description.fxId ||
            (!preset.isChunk() && preset.numParams != description.numParams)) {
            ++foreign;
            continue;
        }
        QVector<QVector<float>> programs;
        if (!programsIn(preset, file, &programs, error))
            return false;
        loadedChunk = loadedChunk || preset.isChunk();
        // A file counts whole or not at all: one value that is not finite in a bank of 64 programs
        // keeps the other 63 out too. The test comes after loadedChunk is set, so a rejected chunk
        // still has the saved state put back.
        if (programs.isEmpty() || !std::all_of(programs.begin(), programs.end(), allFinite)) {
            ++unreadable;
            continue;
        }
        for (const QVector<float>& values : programs)
            learnt.add(values);
        ++usedFiles;
    }
    // Done before the return below, so that the state also comes back when nothing was learnt.
    if (loadedChunk && !saved.isEmpty())
        host.setBankChunk(saved.constData(), saved.size());
    const QString skipped =
        QStringLiteral("skipped %1 of other plug-ins, %2 unreadable").arg(foreign).arg(unreadable);
    if (learnt.programs() == 0) {
        *error = QStringLiteral("--learn %1: nothing learnt, no program of plug-in '%2' found; %3")
                     .arg(options.learnPaths.join(QLatin1Char(' ')), description.fxId, skipped);
        return false;
    }
    learnt.apply(options.learnAs, recipe);
    learntText = QStringLiteral("learnt %1 from %2; %3")
                     .arg(counted(learnt.programs(), "program", "programs"),
                          counted(usedFiles, "file", "files"), skipped);
    return true;
}

// Changes the method of the parameters whose names match and leaves their values to build. If both
// defaultLocks and tuningLocks are set, the default pattern is used.
bool RecipeBuilder::lock(const RecipeOptions& options, Recipe* recipe, QString* error) {
    // The user's patterns come first, so a k below options.locks.size() tells them from the one
    // appended.
    QStringList patterns = options.locks;
    if (options.defaultLocks)
        patterns.append(QLatin1String(RecipeOptions::kDefaultLockPattern));
    else if (options.tuningLocks)
        patterns.append(QLatin1String(RecipeOptions::kTuningLockPattern));
    for (int k = 0; k < patterns.size(); ++k) {
        const QString& pattern = patterns.at(k);
        const QRegularExpression expression(pattern, QRegularExpression::CaseInsensitiveOption);
        if (!expression.isValid()) {
            *error = QStringLiteral("--lock %1: invalid regular expression (%2 at character %3)")
                         .arg(pattern, expression.errorString())
                         .arg(expression.patternErrorOffset());
            return false;
        }
        bool matched = false;
        for (RecipeParameter& p : recipe->parameters) {
            // A match anywhere in the name is enough and case is ignored: vol locks Master Volume.
            // A parameter that was locked already counts as matched.
            if (expression.match(p.name).hasMatch()) {
                p.method = RecipeParameter::Method::Locked;
                matched = true;
            }
        }
        // A lock the user gives that locks nothing is a typing slip (the default locks may well miss).
        if (!matched && k < options.locks.size()) {
            *error = QStringLiteral("--lock %1: matches no parameter name").arg(pattern);
            return false;
        }
    }
    return true;
}
