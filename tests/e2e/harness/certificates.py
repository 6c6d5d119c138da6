"""Certificates made by the test (python3-cryptography) and the TLS context that serves one."""

import datetime
import ipaddress
import ssl

from cryptography import x509
from cryptography.hazmat.primitives import hashes, serialization
from cryptography.hazmat.primitives.asymmetric import ec
from cryptography.x509.oid import NameOID

NOW = datetime.datetime.now(datetime.timezone.utc)
VALID = (NOW - datetime.timedelta(days=1), NOW + datetime.timedelta(days=30))
EXPIRED = (NOW - datetime.timedelta(days=60), NOW - datetime.timedelta(days=30))


class Issued:
    """A certificate and its key; .sha256 is the fingerprint as AB:CD:..."""

    def __init__(self, certificate, key):
        self.certificate, self.key = certificate, key
        self.sha256 = ":".join(f"{byte:02X}" for byte in certificate.fingerprint(hashes.SHA256()))

    def server_context(self, folder):
        cert, key = folder / f"{self.sha256[:8]}.crt", folder / f"{self.sha256[:8]}.key"
        cert.write_bytes(self.certificate.public_bytes(serialization.Encoding.PEM))
        key.write_bytes(self.key.private_bytes(serialization.Encoding.PEM,
                                               serialization.PrivateFormat.PKCS8,
                                               serialization.NoEncryption()))
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(cert, key)
        return context


def _name(common_name):
    return x509.Name([x509.NameAttribute(NameOID.COMMON_NAME, common_name)])


def issue(common_name, dns=(), ips=(), validity=VALID, issuer=None, is_ca=False):
    """A certificate for common_name with those alternative names (none: no extension at
    all), signed by issuer (an Issued) or by itself."""
    key = ec.generate_private_key(ec.SECP256R1())
    builder = (x509.CertificateBuilder()
               .subject_name(_name(common_name))
               .issuer_name(issuer.certificate.subject if issuer else _name(common_name))
               .public_key(key.public_key())
               .serial_number(x509.random_serial_number())
               .not_valid_before(validity[0]).not_valid_after(validity[1])
               .add_extension(x509.BasicConstraints(ca=is_ca, path_length=None), critical=True))
    names = [x509.DNSName(name) for name in dns] + \
        [x509.IPAddress(ipaddress.ip_address(ip)) for ip in ips]
    if names:
        builder = builder.add_extension(x509.SubjectAlternativeName(names), critical=False)
    signing_key = issuer.key if issuer else key
    return Issued(builder.sign(signing_key, hashes.SHA256()), key)
