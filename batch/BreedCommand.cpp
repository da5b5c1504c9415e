#include "batch/BreedCommand.h"

#include "batch/CommandReport.h"
#include "recipe/ProgramBreeder.h"
#include "recipe/ProgramMorph.h"
#include "recipe/RecipeBuilder.h"

#include <QTextStream>

#include <memory>

namespace {
// One program of a preset, by its number from 0; false with the error.
bool programOf(RecipeBuilder& builder, const QString& file, const char* option, int program,
               QVector<float>* values, QString* error) {
    QVector<QVector<float>> programs;
    if (!builder.programsOf(file, &programs, error))
        return false;
    if (program >= programs.size()) {
        *error = QStringLiteral("--%1 %2: %3 holds programs 0 to %4")
                     .arg(QLatin1String(option))
                     .arg(program)
                     .arg(file)
                     .arg(programs.size() - 1);
        return false;
    }
    *values = programs.at(program);
    return true;
}
} // namespace

BreedCommand::BreedCommand(QTextStream& err, VstPluginHost& host) : err(err), host(host) {}

bool BreedCommand::fail(const QString& text) {
    err << CommandReport::oneLine(text) << '\n';
    err.flush();
    return false;
}

bool BreedCommand::breed(const BatchArguments& arguments, const FxHeaderStruct& description, int seed,
                         ProgramWriter::Values* values) {
    // The recipe first: its base values are the plug-in's own, before a parent's chunk replaces them.
    RecipeBuilder builder(description, arguments.file, host);
    const Result<Recipe> built = builder.build(arguments.recipe);
    if (!built)
        return fail(built.message());
    const Recipe& recipe = built.value();
    QString error;
    QVector<QVector<float>> parents;
    for (const QString& file : arguments.parents) {
        QVector<QVector<float>> programs;
        if (!builder.programsOf(file, &programs, &error))
            return fail(error);
        parents.append(programs);
    }
    auto breeder = std::make_shared<ProgramBreeder>(recipe, parents, arguments.mutation, seed);
    *values = [breeder](int, QVector<float>* program) { breeder->draw(program); };
    return true;
}

bool BreedCommand::morph(const BatchArguments& arguments, const FxHeaderStruct& description,
                         ProgramWriter::Values* values) {
    RecipeBuilder builder(description, arguments.file, host);
    const Result<Recipe> built = builder.build(arguments.recipe);
    if (!built)
        return fail(built.message());
    const Recipe& recipe = built.value();
    QString error;
    QVector<float> a;
    QVector<float> b;
    if (!programOf(builder, arguments.parents.at(0), "program-a", arguments.programA, &a, &error) ||
        !programOf(builder, arguments.parents.at(1), "program-b", arguments.programB, &b, &error))
        return fail(error);
    // A chunk bank holds at most the plug-in's programs: the last one written is B.
    const int steps = ProgramWriter(description, host).bankCount(arguments.bankPrograms);
    auto morph = std::make_shared<ProgramMorph>(recipe, a, b, std::max(steps, 2));
    *values = [morph](int k, QVector<float>* program) { morph->values(k, program); };
    return true;
}
