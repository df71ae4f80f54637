// The program's entry: plays the run time's part for WinMain.
int main() { return 0; }
