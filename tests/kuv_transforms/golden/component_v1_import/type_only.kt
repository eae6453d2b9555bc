fun make(c: KUVComponent): KUVContainer | null {
    return null;
}
