// One widget built, laid out and painted at scale 2, against the floor it stands on: the same
// texts, shapes, symbols and gradient painted straight into an image of the same size with
// QPainter at positions known in advance, measured in the same run.
#include "bench/support/realistic_snapshot.h"
#include "platform/ui/fonts.h"
#include "platform/ui/layout.h"
#include "platform/ui/render.h"
#include "widget-extension/widgets/habits_widget_view.h"
#include "widget-extension/widgets/tasks_widget_entry_view.h"
#include "widget-extension/widgets/today_schedule_widget_view.h"
#include "widget-extension/widgets/widget_rendering.h"

#include <benchmark/benchmark.h>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainterPath>

#include <cstdio>
#include <map>
#include <variant>

using namespace kavro;

namespace {

constexpr double scale = 2;
constexpr auto family = widgetkit::WidgetFamily::systemMedium;

const KavroWidgetEntry& entry() {
    static const KavroWidgetEntry value{QDateTime::currentDateTimeUtc(),
                                        bench::realisticSnapshot()};
    return value;
}

// Argument 0, 1, 2: the schedule, tasks and habits widgets.
KavroWidgetKind kindOf(const benchmark::State& state) {
    return static_cast<KavroWidgetKind>(state.range(0));
}

ui::Element build(KavroWidgetKind kind) {
    return widgetContent(kind, family, entry());
}

// --- The floor: what painting alone costs -------------------------------------------------

struct TextDraw {
    QFont font;
    QColor color;
    QPointF baseline;
    QString text;
};
struct SymbolDraw {
    QFont font;
    QColor color;
    QRectF rect;
    QString glyph;
};
struct ShapeDraw {
    QPainterPath path;
    QBrush brush;
};
using Draw = std::variant<TextDraw, SymbolDraw, ShapeDraw>;

void collect(const ui::LaidOutNode& node, std::vector<Draw>& draws) {
    if (const auto* shape = node.shape()) {
        QBrush brush(shape->fill ? shape->fill->toQColor() : QColor(Qt::transparent));
        if (shape->gradient) {
            QLinearGradient gradient(node.frame.topLeft(), node.frame.bottomRight());
            for (const auto& stop : shape->gradient->stops)
                gradient.setColorAt(stop.location, stop.color.toQColor());
            brush = QBrush(gradient);
        }
        QPainterPath path;
        if (shape->kind == ui::ShapeKind::circle)
            path.addEllipse(node.frame);
        else if (shape->kind == ui::ShapeKind::capsule)
            path.addRoundedRect(node.frame, node.frame.height() / 2, node.frame.height() / 2);
        else
            path.addRect(node.frame);
        draws.emplace_back(ShapeDraw{path, brush});
    }
    if (const auto* text = node.text()) {
        for (const ui::TextLine& line : text->lines)
            draws.emplace_back(
                TextDraw{ui::qtFont(text->font, text->strikethrough), text->color.toQColor(),
                         node.frame.topLeft() + QPointF(0, line.baseline), line.text});
    }
    if (const auto* symbol = node.symbol())
        draws.emplace_back(SymbolDraw{ui::qtSymbolFont(node.frame.height()),
                                      symbol->color.toQColor(), node.frame, symbol->glyph});
    for (const ui::LaidOutNode& child : node.children) collect(child, draws);
}

QImage paintDirectly(const std::vector<Draw>& draws, QSize pixels) {
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.setDotsPerMeterX(ui::dotsPerMeterAt72Dpi);
    image.setDotsPerMeterY(ui::dotsPerMeterAt72Dpi);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    painter.scale(scale, scale);
    painter.setPen(Qt::NoPen);
    for (const Draw& draw : draws) {
        if (const auto* shape = std::get_if<ShapeDraw>(&draw)) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(shape->brush);
            painter.drawPath(shape->path);
        } else if (const auto* text = std::get_if<TextDraw>(&draw)) {
            painter.setFont(text->font);
            painter.setPen(text->color);
            painter.drawText(text->baseline, text->text);
        } else if (const auto* symbol = std::get_if<SymbolDraw>(&draw)) {
            painter.setFont(symbol->font);
            painter.setPen(symbol->color);
            painter.drawText(symbol->rect, Qt::AlignCenter, symbol->glyph);
        }
    }
    painter.end();
    return image;
}

void BM_Floor(benchmark::State& state) {
    const ui::LayoutTree tree = layoutWidget(kindOf(state), family, entry());
    std::vector<Draw> draws;
    collect(tree.root, draws);
    const QSize pixels = (tree.size * scale).toSize();
    for (auto _ : state) benchmark::DoNotOptimize(paintDirectly(draws, pixels));
}

// --- Ours, step by step and whole -----------------------------------------------------------

void BM_Build(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(build(kindOf(state)));
}

void BM_Layout(benchmark::State& state) {
    const ui::Element content = build(kindOf(state));
    for (auto _ : state) benchmark::DoNotOptimize(layoutWidget(content, family));
}

void BM_Paint(benchmark::State& state) {
    const ui::LayoutTree tree = layoutWidget(kindOf(state), family, entry());
    for (auto _ : state) benchmark::DoNotOptimize(ui::render(tree, scale));
}

void BM_Whole(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(ui::render(layoutWidget(build(kindOf(state)), family), scale));
}

void configure(benchmark::internal::Benchmark* bench) {
    bench->Arg(0)
        ->Arg(1)
        ->Arg(2)
        ->Unit(benchmark::kMicrosecond)
        ->MinWarmUpTime(0.2)
        ->Repetitions(5)
        ->ReportAggregatesOnly(true);
}

}  // namespace

BENCHMARK(BM_Floor)->Apply(configure);
BENCHMARK(BM_Build)->Apply(configure);
BENCHMARK(BM_Layout)->Apply(configure);
BENCHMARK(BM_Paint)->Apply(configure);
BENCHMARK(BM_Whole)->Apply(configure);

// Prints, per widget, the medians of each step and the whole as a ratio of the floor.
int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    struct Collector : benchmark::ConsoleReporter {
        std::map<std::string, double> medians;
        void ReportRuns(const std::vector<Run>& runs) override {
            for (const Run& run : runs)
                if (run.aggregate_name == "median")
                    medians[run.run_name.function_name + "/" + run.run_name.args] =
                        run.GetAdjustedRealTime();
            ConsoleReporter::ReportRuns(runs);
        }
    } reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const char* names[] = {"schedule", "tasks", "habits"};
    for (int kind = 0; kind < 3; ++kind) {
        const auto median = [&](const char* step) {
            const auto found =
                reporter.medians.find(std::string(step) + "/" + std::to_string(kind));
            return found == reporter.medians.end() ? 0.0 : found->second;
        };
        const double floor = median("BM_Floor");
        const double whole = median("BM_Whole");
        if (floor <= 0 || whole <= 0) continue;
        std::printf(
            "%s widget (medium, scale 2), medians: build %.1f us, layout %.1f us, paint %.1f us, "
            "whole %.1f us; floor (direct QPainter) %.1f us; ratio whole/floor %.2f (target <= "
            "3)\n",
            names[kind], median("BM_Build"), median("BM_Layout"), median("BM_Paint"), whole, floor,
            whole / floor);
    }
    benchmark::Shutdown();
}
