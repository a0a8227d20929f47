// In the sanitizer build only: OpenSSL, inside SQLCipher, keeps a small state for each thread that
// reads the data file, and the pool's threads still hold it when a test ends. It is no leak of ours.
#if defined(__SANITIZE_ADDRESS__)
extern "C" const char* __lsan_default_suppressions();
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libcrypto.so\n";
}
#endif
