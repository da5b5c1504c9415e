/*
 * Runs one batch command, from the argument list to an exit code. run() parses the line, then
 * either hands it to a command with its own reader or fills a BatchArguments and calls the
 * matching method here. The methods that draw first describe the plug-in, from a library loaded
 * into the shared host or from a preset, then write their output and render it if an audition was
 * asked for. Those steps share the one host, so describing has to come before anything that asks
 * it for names, chunks or sound.
 */
#include "batch/BatchTool.h"

#include "batch/BatchCommands.h"
#include "batch/BreedCommand.h"
#include "batch/CommandLine.h"
#include "batch/CommandReport.h"
#include "batch/DatasetCommand.h"
#include "batch/InfoJson.h"
#include "batch/KeepCommand.h"
#ifndef OXL_NO_MATCH
#include "batch/MatchCommand.h"
#endif
#include "batch/ProgressDevice.h"
#include "batch/RecipeCommand.h"
#include "batch/RenderCommand.h"
#include "batch/TerminalProgress.h"
#include "batch/WorkerCommand.h"
#include "generate/ChunkReadBack.h"
#include "generate/PluginDescription.h"
#include "generate/PresetGenerator.h"
#include "params/ParamManager.h"
#include "preset/FxHeader.h"
#include "preset/PresetFormat.h"
#include "preset/PresetReader.h"
#include "preset/PresetWriter.h"
#include "render/RenderRun.h"
#include "render/Renderer.h"
#include "render/RunFolder.h"
#include "texts/AppVersion.h"
#include "texts/WindowTexts.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTextStream>

#include <memory>
#include <optional>

namespace {
constexpr int kFailure = 1;
constexpr int kSuccess = 0;
// A program file always carries this program number, as in the window.
constexpr int kProgramNumber = 1;
// The load code whose window text says the file is no usable plug-in.
constexpr int kNotAPluginCode = 4;
} // namespace

// The streams are held by reference, so they must outlive the tool.
BatchTool::BatchTool(QTextStream& out, QTextStream& err, bool showProgress)
    : out(out), err(err), showProgress(showProgress) {}

int BatchTool::run(const QStringList& arguments) {
    // The command comes first; before it, only the tool's own --help and --version.
    const QString word = arguments.value(1);
    // Two entries are the program's own name and one option. With anything more, such as "--help
    // info", this block is skipped and the usage error below answers.
    if (word.startsWith(QLatin1Char('-')) && arguments.size() == 2) {
        if (word == QLatin1String("-h") || word == QLatin1String("--help")) {
            out << BatchCommands::helpText();
            out.flush();
            return kSuccess;
        }
        if (word == QLatin1String("-v") || word == QLatin1String("--version")) {
            out << QStringLiteral("Oxlumen ") << AppVersion::instance()->fullVersionString() << '\n';
            out.flush();
            return kSuccess;
        }
    }
    // value(1) gives an empty string when nothing was typed, so that case ends here together with
    // any leading option not answered above.
    if (word.isEmpty() || word.startsWith(QLatin1Char('-')))
        return fail(
            QStringLiteral("Expected a command and a file: oxlumen-batch COMMAND FILE (see --help)."));
    const CommandSpec* spec = BatchCommands::find(word);
    if (spec == nullptr)
        return fail(QStringLiteral("Unknown command '%1' (see --help for the commands).").arg(word));
    CommandLine line(*spec);
    QString error;
    if (!line.parse(arguments, &error))
        return fail(error);
    // Help is answered before BatchArguments::read() checks anything, so "generate --help" needs
    // neither FILE nor -o.
    if (line.helpAsked()) {
        out << line.helpText();
        out.flush();
        return kSuccess;
    }
    // The commands tested from here on read their own lines. They have to be sent off before
    // commandOf(), which knows only the six commands of BatchArguments.
    if (spec == &WorkerCommand::spec())
        return WorkerCommand::run(line);
    if (spec == &DatasetCommand::spec())
        return DatasetCommand(out, err, host).run(line);
#ifndef OXL_NO_MATCH
    if (spec == &MatchCommand::spec())
        return MatchCommand(out, err, showProgress, host).run(line);
#endif

    BatchArguments::Command command = BatchArguments::Command::Info;
    BatchArguments parsed;
    // Fails only for a command that is in the table but is known neither to the tests above nor to
    // BatchArguments.
    if (!BatchArguments::commandOf(*spec, &command))
        return kFailure;
    if (!BatchArguments::read(command, line, &parsed, &error))
        return fail(error);
    switch (command) {
    case BatchArguments::Command::Info:
        return info(parsed);
    case BatchArguments::Command::Generate:
        return generate(parsed);
    case BatchArguments::Command::Recipe:
        return recipe(parsed);
    case BatchArguments::Command::Render:
        return render(parsed);
    case BatchArguments::Command::Breed:
    case BatchArguments::Command::Morph:
        return breed(parsed);
    }
    return kFailure;
}

// Returns the failing exit code, so a caller can report and return in one statement. The text is
// put on one line, and the flush brings it out at once.
int BatchTool::fail(const QString& text) {
    err << CommandReport::oneLine(text) << '\n';
    err.flush();
    return kFailure;
}

// After success with a library, the plug-in stays loaded in the host; a preset loads nothing.
// Later steps tell the two apart with host.isLoaded().
bool BatchTool::describe(const QString& file, const QString& presetName, FxHeaderStruct* description) {
    if (PluginDescription::isLibraryName(file))
        return describeLibrary(file, description);
    return describePreset(file, presetName, description);
}

bool BatchTool::describeLibrary(const QString& file, FxHeaderStruct* description) {
    // 0 means loaded. Any other code selects the message, and the host is unloaded first so that
    // nothing of the failed attempt stays in it.
    const int code = host.load(file);
    if (code != 0) {
        host.unload();
        fail(WindowTexts::loadErrorText(code, file));
        return false;
    }
    *description = PluginDescription::fromLoadedPlugin(host, file);
    return true;
}

bool BatchTool::describePreset(const QString& file, const QString& presetName, FxHeaderStruct* description) {
    QFile preset(file);
    if (!preset.open(QIODevice::ReadOnly)) {
        fail(CommandReport::aboutFile(WindowTexts::presetOpenFailure().text, file));
        return false;
    }
    const PresetReader::Result read = PresetReader::read(&preset);
    if (read.status != PresetReader::Status::Ok) {
        const QString text = WindowTexts::presetReadMessage(read.status).text;
        // The chunk message already says what to give instead; the others say nothing of the file.
        fail(read.status == PresetReader::Status::ChunkKind ? text : CommandReport::aboutFile(text, file));
        return false;
    }
    // The name comes from --name or the fallback, while the identity, version and parameter count
    // come from the preset.
    description->name = presetName.isEmpty() ? PluginDescription::unnamed() : presetName;
    description->fxId = read.fxId;
    description->fxVersion = read.fxVersion;
    description->numParams = read.numParams;
    // A chunk preset has already been turned away above with its own status, so what gets here
    // holds plain parameter values.
    description->isChunk = false;
    return true;
}

int BatchTool::info(const BatchArguments& arguments) {
    FxHeaderStruct description;
    // Uses describe() and not describeForDrawing(), so info also reports on a file that presets
    // could not be drawn for.
    if (!describe(arguments.file, arguments.name, &description))
        return kFailure;
    if (arguments.json) {
        out << QString::fromUtf8(infoJson(description, arguments.file, host)) << '\n';
        out.flush();
        return kSuccess;
    }
    out << WindowTexts::labelText(description) << '\n';
    // Only a loaded library can give names, so for a preset the label is the whole answer. The
    // loop ends at usableParamCount() and not at the count the plug-in states.
    if (host.isLoaded()) {
        const int count = usableParamCount(description.numParams);
        for (int i = 0; i < count; ++i)
            out << host.paramName(i) << '\n';
    }
    out.flush();
    return kSuccess;
}

bool BatchTool::describeForDrawing(const BatchArguments& arguments, FxHeaderStruct* description) {
    if (!describe(arguments.file, arguments.name, description))
        return false;
    // A file can be read without an error and still give a description that fails this test.
    // describe() has reported its own failures, so only this case needs a message here.
    if (FxHeader::isValid(*description))
        return true;
    // The window would keep its generate command disabled; say which kind of file failed.
    if (PluginDescription::isLibraryName(arguments.file))
        fail(WindowTexts::loadErrorText(kNotAPluginCode, arguments.file));
    else
        fail(CommandReport::aboutFile(WindowTexts::presetReadMessage(PresetReader::Status::ForeignKind).text,
                                      arguments.file));
    return false;
}

int BatchTool::recipe(const BatchArguments& arguments) {
    FxHeaderStruct description;
    if (!describeForDrawing(arguments, &description))
        return kFailure;
    return RecipeCommand(out, err, showProgress, host).recipe(arguments, description);
}

int BatchTool::generate(const BatchArguments& arguments) {
    FxHeaderStruct description;
    if (!describeForDrawing(arguments, &description))
        return kFailure;
    // With keep rules, KeepCommand does the whole run, and none of the steps below are reached.
    if (arguments.keep.rules.any())
        return KeepCommand(out, err, host).generate(arguments, description);
    const bool audition = !arguments.audition.isEmpty();
    if (audition && !canAudition(arguments))
        return kFailure;
    // A single recipe option is enough to choose the recipe road; otherwise every parameter starts
    // from the same default setting.
    const int status = arguments.recipe.any()
                           ? RecipeCommand(out, err, showProgress, host).generate(arguments, description)
                           : generateFromTable(arguments, description);
    // Rendering takes the preset from the output path, so it may only start after a successful
    // write.
    if (status != kSuccess || !audition)
        return status;
    return RenderCommand(err, showProgress)
        .run(host, arguments.output, arguments.audition, arguments.render, renderWorker(arguments),
             arguments.overwrite);
}

// Fills a table with one setting for all parameters, then writes it by one of four routes: a
// program or a bank, each as plain values or as chunks made with the plug-in.
int BatchTool::generateFromTable(const BatchArguments& arguments, const FxHeaderStruct& description) {
    // Only chunk plug-ins need their library to produce presets, and rendering needs it.
    if (!description.isChunk && arguments.audition.isEmpty())
        host.unload();

    // hasSeed decides and not the value, so a given 0 is used as it stands. The seed in use also
    // goes to commitPreset() at the end, even when the clock chose it.
    const int seed = arguments.hasSeed ? arguments.seed : ParamManager::timeOfDaySeed();
    ParamManager params(seed);
    ParamSetting row = ParamManager::rebuildSetting(QString());
    // An audition may keep the library of a plug-in without chunks loaded. Its names are still not
    // used, so the table is the same with and without --audition.
    const bool namesFromPlugin = description.isChunk && host.isLoaded();
    const QString unknown = WindowTexts::unknownParameterName();
    params.resize(description.numParams);
    // Rows count from 1 and the host's parameters from 0: with three parameters, rows 1, 2 and 3
    // take names 0, 1 and 2.
    for (int i = 1; i <= description.numParams; ++i) {
        row.name = namesFromPlugin ? host.paramName(i - 1) : unknown;
        params.setParam(i, row);
    }
    // Has to follow the loop, because setParam() would put the default method back into each row.
    if (arguments.hasMethod)
        params.setRandomModeForAll(arguments.method);

    // The output is replaced only by a complete preset; every failure leaves it as it was.
    QSaveFile file(arguments.output);
    if (!file.open(QIODevice::WriteOnly))
        return fail(CommandReport::aboutFile(WindowTexts::presetCreateFailure().text, arguments.output));

    // The progress callbacks below hold a reference to the bar, so it must live until the writing
    // has ended.
    TerminalProgress bar(err);
    PresetGenerator generator(description, params, host);
    const bool bank = arguments.bankPrograms > 0;
    bool written = false;
    if (!description.isChunk && bank) {
        // writeBank() takes no progress callback, so the file is wrapped in a device that reports
        // the bytes written.
        ProgressDevice device(&file);
        const qint64 programSize = PresetWriter::programSize(description.numParams);
        const int count = arguments.bankPrograms;
        if (showProgress) {
            device.setReport([&bar, programSize, count](qint64 bytes) {
                // The bytes ahead of the first program do not count. With two and a half programs
                // written after that offset, the division gives 2. While the bank's head is being
                // written the difference is negative, and the next line shows 0 instead.
                const qint64 programs = (bytes - PresetFormat::kBankProgramsOffset) / programSize;
                bar.show(int(programs < 0 ? 0 : programs), count);
            });
        }
        written = device.open(QIODevice::WriteOnly) && generator.writeBank(&device, count);
    } else if (!description.isChunk) {
        written = generator.writeProgram(&file, kProgramNumber);
    } else if (bank) {
        PresetGenerator::Progress progress;
        if (showProgress)
            progress = [&bar](int value, int maximum) { bar.show(value, maximum); };
        // Set by writeBankChunk() and compared with the expected count once the bank is written.
        int held = 0;
        const PresetGenerator::Result result =
            generator.writeBankChunk(&file, arguments.bankPrograms, progress, &held);
        if (result == PresetGenerator::Result::NoPrograms) {
            file.cancelWriting();
            return fail(WindowTexts::bankRefused().text);
        }
        const int filled = generator.bankChunkCount(arguments.bankPrograms);
        // A bank can be written without an error and still hold too few programs: with 8 expected
        // and 5 held, the run is refused and the file dropped. The bar is finished first, because
        // it shares the error stream with the message.
        if (result == PresetGenerator::Result::Written && held < filled) {
            bar.finish();
            file.cancelWriting();
            return fail(ChunkReadBack::refusal(held, filled));
        }
        written = result == PresetGenerator::Result::Written;
    } else {
        written = generator.writeProgramChunk(&file, kProgramNumber);
    }
    // Each route that has not returned comes together here, and written tells commitPreset()
    // whether the file may replace the output.
    bar.finish();
    return CommandReport::commitPreset(file, written, seed, out, err);
}

// Serves both breed and morph: either one only supplies a function that fills in a program's
// values, and the steps after that are shared.
int BatchTool::breed(const BatchArguments& arguments) {
    FxHeaderStruct description;
    if (!describeForDrawing(arguments, &description))
        return kFailure;
    const bool morph = arguments.command == BatchArguments::Command::Morph;
    // A morph draws nothing, so it carries no seed, and write() is told so by the empty optional.
    const std::optional<int> seed =
        morph ? std::nullopt
              : std::optional<int>(arguments.hasSeed ? arguments.seed : ParamManager::timeOfDaySeed());
    ProgramWriter::Values values;
    BreedCommand command(err, host);
    // The seed is dereferenced only on the breed side, where it has been set. Both calls report
    // their own errors, so this adds no message.
    if (!(morph ? command.morph(arguments, description, &values)
                : command.breed(arguments, description, *seed, &values)))
        return kFailure;
    // A keep run asks for one program at a time, so the callback always fills index 0. It captures
    // values by copy and so does not depend on the local variable.
    if (arguments.keep.rules.any())
        return KeepCommand(out, err, host)
            .run(arguments, description, *seed, [values](QVector<float>* program) { values(0, program); });
    const bool audition = !arguments.audition.isEmpty();
    if (audition && !canAudition(arguments))
        return kFailure;
    const int status =
        RecipeCommand(out, err, showProgress, host).write(arguments, description, seed, values);
    if (status != kSuccess || !audition)
        return status;
    return RenderCommand(err, showProgress)
        .run(host, arguments.output, arguments.audition, arguments.render, renderWorker(arguments),
             arguments.overwrite);
}

// Called before anything is written, so a refusal leaves the output untouched. It reports the
// reason itself, and its callers only return the failing code.
bool BatchTool::canAudition(const BatchArguments& arguments) {
    // This is the case when FILE was a preset: its description is enough to draw values, but there
    // is no plug-in to play them.
    if (!host.isLoaded()) {
        fail(QStringLiteral("--audition needs a plug-in library to render with; %1 is none.")
                 .arg(arguments.file));
        return false;
    }
    QString refusal = Renderer::cannotRender(host);
    // The folder is checked before the preset is written, which may then lie in it.
    RunFolder folder = RenderRun::runFolder(arguments.audition);
    // An empty text means no objection. The folder is looked at only if the plug-in can render, so
    // the first reason found is the one reported.
    if (refusal.isEmpty())
        refusal = RenderRun::checkFolder(folder, arguments.output, arguments.overwrite).message();
    if (!refusal.isEmpty()) {
        fail(refusal);
        return false;
    }
    return true;
}

// Describes the process that renders: the tool's worker, the library, the user's own render
// options and a time limit. The absolute path lets the library be found whatever folder the worker
// runs in. The limit is taken from the keep options even for a plain render.
WorkerLaunch BatchTool::renderWorker(const BatchArguments& arguments) {
    WorkerLaunch worker;
    worker.program = WorkerCommand::executable();
    worker.arguments =
        workerArguments(QFileInfo(arguments.file).absoluteFilePath(), arguments.renderArguments);
    worker.timeoutMs = arguments.keep.timeoutMs(arguments.render);
    return worker;
}

int BatchTool::render(const BatchArguments& arguments) {
    // Loads directly and not through describe(), because the first argument of render is always a
    // library and a preset cannot take its place.
    const int code = host.load(arguments.file);
    if (code != 0) {
        host.unload();
        return fail(WindowTexts::loadErrorText(code, arguments.file));
    }
    // Here the preset is an argument and output is the folder. After generate or breed, output is
    // the preset and audition the folder.
    return RenderCommand(err, showProgress)
        .run(host, arguments.preset, arguments.output, arguments.render, renderWorker(arguments),
             arguments.overwrite);
}
