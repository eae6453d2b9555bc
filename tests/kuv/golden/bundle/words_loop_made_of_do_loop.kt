fun spin(): Unit {
    while(true){
        tick();
    }
}
