package io.kuv.demo;
