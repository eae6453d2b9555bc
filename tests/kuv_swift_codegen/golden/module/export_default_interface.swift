protocol I {
}
