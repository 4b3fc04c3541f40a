# Makes a throw-away CA and a server certificate for localhost and 127.0.0.1 in `dir`, for the tests' TLS
# peers, with the host's openssl (also when the tests are cross-built for another system).
function(lumivoke_openssl dir)
  execute_process(COMMAND ${LUMIVOKE_OPENSSL} ${ARGN} WORKING_DIRECTORY ${dir}
                  RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "could not make the test certificates: openssl ${ARGN}\n${err}")
  endif()
endfunction()

function(lumivoke_make_test_certs dir)
  find_program(LUMIVOKE_OPENSSL openssl REQUIRED)
  file(MAKE_DIRECTORY ${dir})
  file(WRITE ${dir}/ext.cnf
       "subjectAltName=DNS:localhost,IP:127.0.0.1\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n")
  set(key req -newkey rsa:2048 -nodes)
  set(sign x509 -req -days 3650 -extfile ext.cnf -CAcreateserial)
  # The CA the tests trust, and the server certificate it signs.
  lumivoke_openssl(${dir} ${key} -x509 -days 3650 -subj "/CN=Lumivoke Test CA" -keyout ca.key -out ca.pem
                   -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign")
  lumivoke_openssl(${dir} ${key} -subj "/CN=localhost" -keyout server.key -out server.csr)
  lumivoke_openssl(${dir} ${sign} -in server.csr -CA ca.pem -CAkey ca.key -out server.pem)
  # A second, unrelated CA: a peer signed by it must be refused.
  lumivoke_openssl(${dir} ${key} -x509 -days 3650 -subj "/CN=Untrusted CA" -keyout other-ca.key -out other-ca.pem)
  lumivoke_openssl(${dir} ${key} -subj "/CN=localhost" -keyout untrusted.key -out untrusted.csr)
  lumivoke_openssl(${dir} ${sign} -in untrusted.csr -CA other-ca.pem -CAkey other-ca.key -out untrusted.pem)
  file(REMOVE ${dir}/server.csr ${dir}/untrusted.csr ${dir}/ext.cnf ${dir}/ca.srl ${dir}/other-ca.srl)
endfunction()
