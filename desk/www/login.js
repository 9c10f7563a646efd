// The login page: sends the name and password to /api/login and, once the
// desk has set the session cookie, goes to the report list.
'use strict';

document.getElementById('login').addEventListener('submit', async (event) => {
  event.preventDefault();
  const error = document.getElementById('login-error');
  const button = document.getElementById('login-button');
  error.hidden = true;
  button.disabled = true;
  try {
    const answer = await fetch('/api/login', {
      method: 'POST',
      headers: {'Content-Type': 'application/json'},
      body: JSON.stringify({
        user: document.getElementById('user').value,
        password: document.getElementById('password').value,
      }),
      credentials: 'same-origin',
    });
    if (answer.ok) {
      window.location.assign('/reports');
      return;
    }
    const body = await answer.json().catch(() => ({}));
    error.textContent = body.error || ('The desk answered ' + answer.status + '.');
  } catch (e) {
    error.textContent = 'The desk cannot be reached.';
  }
  error.hidden = false;
  button.disabled = false;
});
