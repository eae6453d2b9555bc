func spin() -> Void {
    while(true){
        tick();
    }
}
