// Runs the fuzz entry over files and folders of inputs, for compilers without libFuzzer.
#include <QCoreApplication>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <cstdint>
#include <cstdio>

// Defined with the fuzz entry; C linkage must match there, or the linker finds no such name.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

// Takes files and folders, the latter searched with their subfolders. The entry's return value is
// ignored because a broken rule traps and ends the process.
int main(int argc, char** argv)
{
    int inputs = 0;
    for (int i = 1; i < argc; ++i) {
        QStringList files;
        const QString arg = QFile::decodeName(argv[i]);
        if (QFileInfo(arg).isDir()) {
            QDirIterator it(arg, QDir::Files, QDirIterator::Subdirectories);
            while (it.hasNext())
                files << it.next();
        } else {
            files << arg;
        }
        for (const QString& path : files) {
            QFile file(path);
            // One unreadable input fails the whole run, so a skipped file cannot pass for a tested
            // one.
            if (!file.open(QIODevice::ReadOnly)) {
                std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
                return 1;
            }
            const QByteArray bytes = file.readAll();
            LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()));
            ++inputs;
        }
    }
    std::printf("%d inputs run\n", inputs);
    // An empty corpus proves nothing.
    return inputs > 0 ? 0 : 1;
}
