// The desktop entry: everything lives in the game library.
int quillmoor_main(int argc, char** argv);

int main(int argc, char** argv) { return quillmoor_main(argc, argv); }
