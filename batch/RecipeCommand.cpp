#include "batch/RecipeCommand.h"

#include "batch/CommandReport.h"
#include "batch/TerminalProgress.h"
#include "generate/ChunkReadBack.h"
#include "host/VstPluginHost.h"
#include "params/ParamManager.h"
#include "params/RandomGenerator.h"
#include "recipe/ProgramWriter.h"
#include "recipe/RecipeBuilder.h"
#include "recipe/RecipeSampler.h"
#include "texts/WindowTexts.h"

#include <QSaveFile>
#include <QTextStream>

namespace {
constexpr int kFailure = 1;
constexpr int kSuccess = 0;
// A program file always carries this program number, as in the window.
constexpr int kProgramNumber = 1;
} // namespace

RecipeCommand::RecipeCommand(QTextStream& out, QTextStream& err, bool showProgress, VstPluginHost& host)
    : out(out), err(err), showProgress(showProgress), host(host) {}

int RecipeCommand::fail(const QString& text) {
    err << CommandReport::oneLine(text) << '\n';
    err.flush();
    return kFailure;
}

bool RecipeCommand::build(const BatchArguments& arguments, const FxHeaderStruct& description,
                          Recipe* recipe) {
    RecipeBuilder builder(description, arguments.file, host);
    const Result<Recipe> built = builder.build(arguments.recipe);
    if (!built) {
        fail(built.message());
        return false;
    }
    CommandReport::note(err, builder.learntNote());
    *recipe = built.value();
    return true;
}

int RecipeCommand::recipe(const BatchArguments& arguments, const FxHeaderStruct& description) {
    Recipe recipe;
    if (!build(arguments, description, &recipe))
        return kFailure;
    const QByteArray json = recipe.toJson();
    if (arguments.output.isEmpty()) {
        out << QString::fromUtf8(json);
        out.flush();
        return kSuccess;
    }
    QSaveFile file(arguments.output);
    if (!file.open(QIODevice::WriteOnly) || file.write(json) != json.size() || !file.commit())
        return fail(
            QStringLiteral("%1: could not be written (%2)").arg(arguments.output, file.errorString()));
    return kSuccess;
}

int RecipeCommand::generate(const BatchArguments& arguments, const FxHeaderStruct& description) {
    Recipe recipe;
    if (!build(arguments, description, &recipe))
        return kFailure;
    const int seed = arguments.hasSeed ? arguments.seed : ParamManager::timeOfDaySeed();
    RandomGenerator generator(seed);
    RecipeSampler sampler(recipe, generator);
    return write(arguments, description, seed,
                 [&sampler](int, QVector<float>* values) { sampler.draw(values); });
}

int RecipeCommand::write(const BatchArguments& arguments, const FxHeaderStruct& description,
                         std::optional<int> seed, const ProgramWriter::Values& values) {
    // The output is replaced only by a complete preset; every failure leaves it as it was.
    QSaveFile file(arguments.output);
    if (!file.open(QIODevice::WriteOnly))
        return fail(CommandReport::aboutFile(WindowTexts::presetCreateFailure().text, arguments.output));

    ProgramWriter writer(description, host);
    ProgramWriter::Result result = ProgramWriter::Result::WriteFailed;
    TerminalProgress bar(err);
    int held = 0;
    if (arguments.bankPrograms > 0) {
        ProgramWriter::Progress progress;
        if (showProgress)
            progress = [&bar](int value, int maximum) { bar.show(value, maximum); };
        result = writer.writeBank(&file, arguments.bankPrograms, values, progress, &held);
    } else {
        QVector<float> program;
        values(0, &program);
        result = writer.writeProgram(&file, kProgramNumber, program);
    }
    bar.finish();

    if (result == ProgramWriter::Result::NoPrograms) {
        file.cancelWriting();
        return fail(WindowTexts::bankRefused().text);
    }
    const int filled = writer.bankCount(arguments.bankPrograms);
    if (result == ProgramWriter::Result::Written && arguments.bankPrograms > 0 && held < filled) {
        file.cancelWriting();
        return fail(ChunkReadBack::refusal(held, filled));
    }
    return CommandReport::commitPreset(file, result == ProgramWriter::Result::Written, seed, out, err);
}
