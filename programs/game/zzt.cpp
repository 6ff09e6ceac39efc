// The game stand-in; being written.
int main() { return 1; }
