{ m() {}, *g() {}, async *h() {}, async() {} }
