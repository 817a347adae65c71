// The file dialogs on Qt's own (non-native) file dialog, with a preview
// panel for the picture dialogs.
#include <sys/stat.h>

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "toolkit/forms/dialogs.h"
#include "toolkit/forms/latestworker.h"
#include "toolkit/forms/msgdlg.h"
#include "toolkit/forms/qt_p.h"

std::function<bool(TOpenDialog*)> TOpenDialog::ExecuteHook;

const char* const SOverwritePrompt = "%s already exists.\nDo you want to replace it?";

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

// False when the dialog is to ask before the file is replaced and the user
// says No.
bool MayReplace(const TOpenDialog* dialog, const std::string& fileName) {
    if (!dialog->IsSaveDialog() || !(dialog->Options & ofOverwritePrompt)) return true;
    struct stat info;
    if (stat(fileName.c_str(), &info) != 0 || S_ISDIR(info.st_mode)) return true;
    std::string question = Format(SOverwritePrompt, ExtractFileName(fileName).c_str());
    return MessageDlg(question, mtWarning, mbYes | mbNo, mbNo) == mrYes;
}

// Qt's file dialog, asking the toolkit's overwrite question itself: No
// leaves the dialog open.
class TFileDialogWindow : public QFileDialog {
public:
    TFileDialogWindow(const TOpenDialog* owner, QWidget* parent) : QFileDialog(parent), Owner_(owner) {
        setOption(QFileDialog::DontUseNativeDialog);
        setOption(QFileDialog::DontConfirmOverwrite);
    }

    void accept() override {
        QStringList files = selectedFiles();
        if (files.size() == 1 && !MayReplace(Owner_, files.first().toStdString())) return;
        QFileDialog::accept();
    }

private:
    const TOpenDialog* Owner_;
};

// The preview panel: the picture scaled down to fit, and its size. Files are
// loaded by the panel's worker; a result is shown only when no newer file
// was asked for meanwhile.
class TPreviewPanel : public QWidget {
public:
    explicit TPreviewPanel(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("preview"));
        auto* layout = new QVBoxLayout(this);
        Picture_ = new QLabel(this);
        Picture_->setObjectName(QStringLiteral("previewPicture"));
        Picture_->setFixedSize(Side, Side);
        Picture_->setAlignment(Qt::AlignCenter);
        Picture_->setFrameShape(QFrame::StyledPanel);
        Size_ = new QLabel(this);
        Size_->setObjectName(QStringLiteral("previewSize"));
        Size_->setAlignment(Qt::AlignCenter);
        layout->addWidget(Picture_);
        layout->addWidget(Size_);
        layout->addStretch();
    }

    // Shows the file, or nothing for a name that is no file.
    void ShowFile(const QString& path) {
        if (path == Path_) return;
        Path_ = path;
        uint64_t ticket = ++Ticket_;
        Picture_->clear();
        Size_->clear();
        if (path.isEmpty() || !QFileInfo(path).isFile()) {
            Worker_.Cancel();
            return;
        }
        // The worker is stopped before the panel goes, so the job may post to it.
        Worker_.Post([this, ticket, file = path.toStdString()](const TLatestWorker::TCancelled& cancelled) {
            std::unique_ptr<TBitmap> bitmap = LoadPreviewBitmap(file, clBtnFace, MaxPixels, cancelled);
            if (bitmap == nullptr || cancelled()) return;
            QImage image = BitmapToQImage(bitmap.get());
            bitmap.reset();
            QSize size = image.size();
            if (image.width() > Side || image.height() > Side)
                image = image.scaled(Side, Side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
            if (cancelled()) return;
            QMetaObject::invokeMethod(
                this, [this, ticket, image, size] { Show(ticket, image, size); }, Qt::QueuedConnection);
        });
    }

private:
    static constexpr int Side = 160;
    static constexpr int64_t MaxPixels = int64_t(1) << 24;
    QLabel* Picture_;
    QLabel* Size_;
    QString Path_;
    uint64_t Ticket_ = 0;  // of the latest file asked for
    TLatestWorker Worker_;

    void Show(uint64_t ticket, const QImage& image, QSize size) {
        if (ticket != Ticket_) return;
        Size_->setText(QStringLiteral("(%1 x %2)").arg(size.width()).arg(size.height()));
        Picture_->setPixmap(QPixmap::fromImage(image));
    }
};

// The file a name typed into the dialog stands for.
QString TypedFile(const QFileDialog& dialog, const QString& text) {
    if (text.isEmpty()) return QString();
    return QDir::isAbsolutePath(text) ? text : dialog.directory().absoluteFilePath(text);
}

void AddPreview(TFileDialogWindow& dialog, const std::string& selected) {
    auto* preview = new TPreviewPanel(&dialog);
    if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout()))
        grid->addWidget(preview, 0, grid->columnCount(), grid->rowCount(), 1);
    QObject::connect(&dialog, &QFileDialog::currentChanged, preview,
                     [preview](const QString& path) { preview->ShowFile(path); });
    if (auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
        QObject::connect(edit, &QLineEdit::textChanged, preview, [preview, &dialog](const QString& text) {
            preview->ShowFile(TypedFile(dialog, text));
        });
    if (!selected.empty()) preview->ShowFile(TypedFile(dialog, QString::fromStdString(selected)));
}

}  // namespace

bool TOpenDialog::Execute() {
    std::string chosen;
    if (ExecuteHook) {
        std::string previous = FileName;
        do {
            if (!ExecuteHook(this)) {
                FileName = previous;
                return false;
            }
            chosen = AddDefaultExtension(FileName, DefaultExt);
        } while (!MayReplace(this, chosen));
    } else {
        TFileDialogWindow dialog(this, QApplication::activeWindow());
        dialog.setAcceptMode(IsSaveDialog() ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        dialog.setFileMode(IsSaveDialog() ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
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
        if (HasPreview()) AddPreview(dialog, FileName);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
        chosen = dialog.selectedFiles().first().toStdString();
    }
    FileName = AddDefaultExtension(chosen, DefaultExt);
    return true;
}
