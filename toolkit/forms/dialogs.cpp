// The file dialogs on Qt's own (non-native) file dialog, with a preview
// panel for the picture dialogs.
#include <QApplication>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "toolkit/forms/dialogs.h"
#include "toolkit/forms/qt_p.h"

std::function<bool(TOpenDialog*)> TOpenDialog::ExecuteHook;

namespace {

// "Bitmaps (*.bmp)" keeps its text; the masks in brackets are Qt's.
QStringList QtNameFilters(const std::string& filter) {
    QStringList result;
    for (const TFilterEntry& entry : ParseFilter(filter)) {
        QString text = QString::fromStdString(entry.Description).trimmed();
        // A description that ends in brackets already shows its masks; Qt
        // reads the last brackets as the masks, so they are replaced.
        if (text.endsWith(QLatin1Char(')'))) {
            int open = text.lastIndexOf(QLatin1Char('('));
            if (open >= 0) text = text.left(open).trimmed();
        }
        QStringList masks;
        for (const std::string& mask : entry.Masks) masks << QString::fromStdString(mask);
        result << QStringLiteral("%1 (%2)").arg(text, masks.join(QLatin1Char(' ')));
    }
    return result;
}

// The preview panel: the picture scaled down to fit, and its size.
class TPreviewPanel : public QWidget {
public:
    explicit TPreviewPanel(QWidget* parent) : QWidget(parent) {
        auto* layout = new QVBoxLayout(this);
        Picture_ = new QLabel(this);
        Picture_->setFixedSize(kSide, kSide);
        Picture_->setAlignment(Qt::AlignCenter);
        Picture_->setFrameShape(QFrame::StyledPanel);
        Size_ = new QLabel(this);
        Size_->setAlignment(Qt::AlignCenter);
        layout->addWidget(Picture_);
        layout->addWidget(Size_);
        layout->addStretch();
    }

    void ShowFile(const QString& path) {
        Picture_->clear();
        Size_->clear();
        std::unique_ptr<TBitmap> bitmap = LoadPreviewBitmap(path.toStdString(), clBtnFace);
        if (!bitmap) return;
        QImage image = BitmapToQImage(bitmap.get());
        Size_->setText(QStringLiteral("(%1 x %2)").arg(image.width()).arg(image.height()));
        if (image.width() > kSide || image.height() > kSide)
            image = image.scaled(kSide, kSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        Picture_->setPixmap(QPixmap::fromImage(image));
    }

private:
    static constexpr int kSide = 160;
    QLabel* Picture_;
    QLabel* Size_;
};

}  // namespace

bool TOpenDialog::Execute() {
    std::string chosen;
    if (ExecuteHook) {
        std::string previous = FileName;
        if (!ExecuteHook(this)) {
            FileName = previous;
            return false;
        }
        chosen = FileName;
    } else {
        QFileDialog dialog(QApplication::activeWindow());
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setAcceptMode(IsSaveDialog() ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        dialog.setFileMode(IsSaveDialog() ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
        if (IsSaveDialog() && !(Options & ofOverwritePrompt))
            dialog.setOption(QFileDialog::DontConfirmOverwrite);
        if (!Title.empty()) dialog.setWindowTitle(QString::fromStdString(Title));
        QStringList filters = QtNameFilters(Filter);
        if (!filters.isEmpty()) {
            dialog.setNameFilters(filters);
            int index = FilterIndex - 1;
            if (index >= 0 && index < filters.size()) dialog.selectNameFilter(filters[index]);
        }
        dialog.setDirectory(QString::fromStdString(EffectiveInitialDir()));
        if (!DefaultExt.empty()) dialog.setDefaultSuffix(QString::fromStdString(DefaultExt));
        if (!FileName.empty()) dialog.selectFile(QString::fromStdString(FileName));
        dialog.setSizeGripEnabled((Options & ofEnableSizing) != 0);
        if (HasPreview()) {
            auto* preview = new TPreviewPanel(&dialog);
            if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout()))
                grid->addWidget(preview, 0, grid->columnCount(), grid->rowCount(), 1);
            QObject::connect(&dialog, &QFileDialog::currentChanged, preview,
                             [preview](const QString& path) { preview->ShowFile(path); });
        }
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
        chosen = dialog.selectedFiles().first().toStdString();
    }
    FileName = AddDefaultExtension(chosen, DefaultExt);
    return true;
}
